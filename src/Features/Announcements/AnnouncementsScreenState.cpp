#include "AnnouncementsScreenState.h"

AnnouncementsScreenState::AnnouncementsScreenState(QObject *parent)
    : QObject(parent)
    , m_handOff(new SheetHandOff(this))
{
}

void AnnouncementsScreenState::setModel(AnnouncementsViewModel *model)
{
    if (m_model == model)
        return;
    disconnect(m_editorReady);
    m_model = model;
    if (model) {
        m_editorReady = connect(model, &AnnouncementsViewModel::editorReady, this,
                                [this](const Announcement &announcement, const AnnouncementDraft &draft) {
                                    openEditor(announcement, draft);
                                });
    }
    Q_EMIT modelChanged();
}

void AnnouncementsScreenState::publish()
{
    openEditor(std::nullopt, AnnouncementsViewModel::newDraft());
}

void AnnouncementsScreenState::openEditor(const std::optional<Announcement> &announcement, const AnnouncementDraft &draft)
{
    m_editorAnnouncement = announcement;
    m_editorDraft = draft;
    Q_EMIT editorChanged();
}

void AnnouncementsScreenState::askDelete(const Announcement &announcement)
{
    m_pendingDelete = announcement;
    Q_EMIT pendingDeleteChanged();
}

void AnnouncementsScreenState::showActions(const Announcement &announcement)
{
    m_actionTarget = announcement;
    Q_EMIT actionTargetChanged();
}

void AnnouncementsScreenState::closeEditor()
{
    if (!m_editorDraft)
        return;
    m_editorAnnouncement.reset();
    m_editorDraft.reset();
    Q_EMIT editorChanged();
}

void AnnouncementsScreenState::dismissDelete()
{
    if (!m_pendingDelete)
        return;
    m_pendingDelete.reset();
    Q_EMIT pendingDeleteChanged();
}

void AnnouncementsScreenState::dismissActions()
{
    takeActionTarget();
}

void AnnouncementsScreenState::confirmDelete()
{
    const std::optional<Announcement> target = std::exchange(m_pendingDelete, std::nullopt);
    if (!target)
        return;
    Q_EMIT pendingDeleteChanged();
    if (m_model)
        m_model->confirmDelete(*target);
}

std::optional<Announcement> AnnouncementsScreenState::takeActionTarget()
{
    std::optional<Announcement> target = std::exchange(m_actionTarget, std::nullopt);
    if (target)
        Q_EMIT actionTargetChanged();
    return target;
}

void AnnouncementsScreenState::quickEdit()
{
    if (const std::optional<Announcement> target = takeActionTarget()) {
        m_handOff->after([this, announcement = *target] {
            if (m_model)
                m_model->openEditor(announcement);
        });
    }
}

void AnnouncementsScreenState::quickToggle()
{
    // No sheet follows: the switch runs at once.
    if (const std::optional<Announcement> target = takeActionTarget(); target && m_model)
        m_model->confirmToggle(*target);
}

void AnnouncementsScreenState::quickDelete()
{
    if (const std::optional<Announcement> target = takeActionTarget())
        m_handOff->after([this, announcement = *target] { askDelete(announcement); });
}
