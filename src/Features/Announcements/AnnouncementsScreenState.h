#pragma once

#include "AnnouncementModels.h"
#include "AnnouncementsViewModel.h"
#include "Payloads.h"
#include "SheetHandOff.h"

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
class AnnouncementsScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AnnouncementsViewModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(SheetHandOff *handOff READ handOff CONSTANT)
    Q_PROPERTY(bool editorOpen READ editorOpen NOTIFY editorChanged)
    /// The announcement being edited; null for a new one.
    Q_PROPERTY(QVariant editorAnnouncement READ editorAnnouncement NOTIFY editorChanged)
    /// The editor's starting values.
    Q_PROPERTY(QVariant editorDraft READ editorDraft NOTIFY editorChanged)
    Q_PROPERTY(bool confirmingDelete READ confirmingDelete NOTIFY pendingDeleteChanged)
    Q_PROPERTY(bool actionsOpen READ actionsOpen NOTIFY actionTargetChanged)
    /// The announcement of the quick-action sheet, or null.
    Q_PROPERTY(QVariant actionTarget READ actionTarget NOTIFY actionTargetChanged)

public:
    explicit AnnouncementsScreenState(QObject *parent = nullptr);

    [[nodiscard]] AnnouncementsViewModel *model() const { return m_model; }
    void setModel(AnnouncementsViewModel *model);
    [[nodiscard]] SheetHandOff *handOff() const { return m_handOff; }

    [[nodiscard]] bool editorOpen() const { return m_editorDraft.has_value(); }
    [[nodiscard]] QVariant editorAnnouncement() const { return toVariant(m_editorAnnouncement); }
    [[nodiscard]] QVariant editorDraft() const { return m_editorDraft ? QVariant::fromValue(*m_editorDraft) : QVariant(); }
    [[nodiscard]] bool confirmingDelete() const { return m_pendingDelete.has_value(); }
    [[nodiscard]] bool actionsOpen() const { return m_actionTarget.has_value(); }
    [[nodiscard]] QVariant actionTarget() const { return toVariant(m_actionTarget); }

    /// "发布新公告": the editor with an empty draft.
    Q_INVOKABLE void publish();
    /// The editor for an announcement with these starting values (the model's editorReady).
    void openEditor(const std::optional<Announcement> &announcement, const AnnouncementDraft &draft);
    Q_INVOKABLE void askDelete(const Announcement &announcement);
    Q_INVOKABLE void showActions(const Announcement &announcement);

    // The sheets going away, however they were closed.
    Q_INVOKABLE void closeEditor();
    Q_INVOKABLE void dismissDelete();
    Q_INVOKABLE void dismissActions();

    /// The delete confirmation's confirm button: deletes the announcement and toasts the outcome.
    Q_INVOKABLE void confirmDelete();

    // The quick-action sheet of actionTarget: it closes; the editor and the confirmation open once it has gone.
    Q_INVOKABLE void quickEdit();
    Q_INVOKABLE void quickToggle();
    Q_INVOKABLE void quickDelete();

Q_SIGNALS:
    void modelChanged();
    void editorChanged();
    void pendingDeleteChanged();
    void actionTargetChanged();

private:
    static QVariant toVariant(const std::optional<Announcement> &announcement)
    {
        return announcement ? QVariant::fromValue(*announcement) : QVariant();
    }
    std::optional<Announcement> takeActionTarget();

    QPointer<AnnouncementsViewModel> m_model;
    QMetaObject::Connection m_editorReady;
    SheetHandOff *m_handOff = nullptr;
    std::optional<Announcement> m_editorAnnouncement;
    std::optional<AnnouncementDraft> m_editorDraft;
    std::optional<Announcement> m_pendingDelete;
    std::optional<Announcement> m_actionTarget;
};
