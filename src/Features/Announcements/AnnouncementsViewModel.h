#pragma once

#include "AnnouncementListModel.h"
#include "AnnouncementModels.h"
#include "Payloads.h"
#include "RowActionsViewModel.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

/**
 * The announcement screen's model: the announcements as the back end lists them and every operation on
 * them. Every change reloads the list instead of patching it; the operations never throw.
 */
class AnnouncementsViewModel : public RowActionsViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AnnouncementListModel *rows READ rows CONSTANT)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY announcementsChanged)
    /// "<n> 条公告 · <m> 条启用中".
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY announcementsChanged)
    /// While the values of an announcement are fetched for its editor.
    Q_PROPERTY(bool isLoadingDraft READ isLoadingDraft NOTIFY isLoadingDraftChanged)

public:
    explicit AnnouncementsViewModel(QObject *parent = nullptr);

    [[nodiscard]] const QList<Announcement> &announcements() const { return m_announcements; }
    [[nodiscard]] AnnouncementListModel *rows() const { return m_rows; }
    [[nodiscard]] int activeCount() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] bool isLoadingDraft() const { return m_isLoadingDraft; }

    /// None when published, else the error for the editor.
    QCoro::Task<std::optional<QString>> create(AnnouncementDraft draft);
    QCoro::Task<std::optional<QString>> update(AnnouncementDraft draft, qint64 id);
    /// Enables a disabled announcement or disables an enabled one; the text says how it went.
    QCoro::Task<QString> toggle(Announcement announcement);
    QCoro::Task<QString> remove(Announcement announcement);
    /// The announcement's values from the loaded list, after one load when it is not there; none if missing.
    QCoro::Task<std::optional<AnnouncementDraft>> detail(qint64 id);

    /// The draft of a new announcement: empty, enabled, no instance.
    [[nodiscard]] Q_INVOKABLE static AnnouncementDraft newDraft();

    // The screen's actions.
    Q_INVOKABLE void confirmToggle(const Announcement &announcement);
    Q_INVOKABLE void confirmDelete(const Announcement &announcement);
    /// Every loaded title, one per line, to the pasteboard, with a success toast.
    Q_INVOKABLE void copyAllTitles();
    /// Shows the draft overlay, fetches the values and emits editorReady (the row's own values as fallback).
    Q_INVOKABLE void openEditor(const Announcement &announcement);
    QCoro::Task<> openEditorTask(Announcement announcement);

Q_SIGNALS:
    void announcementsChanged();
    void isLoadingDraftChanged();
    /// The editor opens for the announcement with these starting values.
    void editorReady(const Announcement &announcement, const AnnouncementDraft &draft);

protected:
    QCoro::Task<Publish> fetch() override;

private:
    QCoro::Task<std::optional<QString>> save(const QString &path, const QJsonObject &body, QString fallback);
    QCoro::Task<ActionResult> runToggle(const Announcement &announcement);
    QCoro::Task<ActionResult> runRemove(const Announcement &announcement);
    QCoro::Task<ActionResult> runWrite(const QString &action, qint64 id, const QString &path, const QJsonObject &body,
                                       const QString &done, const QString &fallback);
    [[nodiscard]] std::optional<AnnouncementDraft> findDraft(qint64 id) const;

    QList<Announcement> m_announcements;
    bool m_isLoadingDraft = false;
    AnnouncementListModel *m_rows = nullptr;
};
