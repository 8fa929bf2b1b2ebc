#pragma once

#include "AnnouncementModels.h"
#include "AnnouncementsViewModel.h"
#include "Payloads.h"
#include "RowScreenState.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

/**
 * The announcement screen's view state: which sheet is up and for which announcement, and what each sheet
 * action does. A quick action that opens another sheet waits for the quick sheet to slide away first
 * (handOff), and is dropped with the screen.
 */
class AnnouncementsScreenState : public RowScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AnnouncementsViewModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool editorOpen READ editorOpen NOTIFY editorChanged)
    /// The announcement being edited; null for a new one.
    Q_PROPERTY(QVariant editorAnnouncement READ editorAnnouncement NOTIFY editorChanged)
    /// The editor's starting values.
    Q_PROPERTY(QVariant editorDraft READ editorDraft NOTIFY editorChanged)

public:
    explicit AnnouncementsScreenState(QObject *parent = nullptr);

    [[nodiscard]] AnnouncementsViewModel *model() const { return m_model; }
    void setModel(AnnouncementsViewModel *model);

    [[nodiscard]] bool editorOpen() const { return m_editorDraft.has_value(); }
    [[nodiscard]] QVariant editorAnnouncement() const { return toVariant(m_editorAnnouncement); }
    [[nodiscard]] QVariant editorDraft() const
    {
        return m_editorDraft ? QVariant::fromValue(*m_editorDraft) : QVariant();
    }

    /// "发布新公告": the editor with an empty draft.
    Q_INVOKABLE void publish();
    /// The editor for an announcement with these starting values (the model's editorReady).
    void openEditor(const std::optional<Announcement> &announcement, const AnnouncementDraft &draft);
    Q_INVOKABLE void askDelete(const Announcement &announcement);
    Q_INVOKABLE void showActions(const Announcement &announcement);

    // The sheets going away, however they were closed.
    Q_INVOKABLE void closeEditor();

    // The quick-action sheet of actionTarget: it closes; the editor opens once it has gone.
    Q_INVOKABLE void quickEdit();
    Q_INVOKABLE void quickToggle();

Q_SIGNALS:
    void modelChanged();
    void editorChanged();

protected:
    [[nodiscard]] Confirmation::Prompt deletePrompt() const override;
    void deleteRow(const QVariant &row) override;

private:
    static QVariant toVariant(const std::optional<Announcement> &announcement)
    {
        return announcement ? QVariant::fromValue(*announcement) : QVariant();
    }

    QPointer<AnnouncementsViewModel> m_model;
    QMetaObject::Connection m_editorReady;
    std::optional<Announcement> m_editorAnnouncement;
    std::optional<AnnouncementDraft> m_editorDraft;
};
