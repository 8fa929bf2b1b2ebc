/*
 * Holds the state of the announcement screen's sheets and passes their actions on to the view
 * model. The editor counts as open exactly while a draft is held, so opening and closing it means
 * setting or clearing that draft. Editing goes through the model, which looks up the values and
 * answers with editorReady, and that leads to openEditor; publish has its draft at hand and goes
 * there directly.
 */
#include "AnnouncementsScreenState.h"

AnnouncementsScreenState::AnnouncementsScreenState(QObject *parent) : RowScreenState(parent) {}

void AnnouncementsScreenState::setModel(AnnouncementsViewModel *model)
{
    if (m_model == model)
        return;
    // Cut before the switch, or a late editorReady from the previous model would still open an
    // editor here.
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

void AnnouncementsScreenState::publish() { openEditor(std::nullopt, AnnouncementsViewModel::newDraft()); }

void AnnouncementsScreenState::openEditor(const std::optional<Announcement> &announcement,
                                          const AnnouncementDraft &draft)
{
    m_editorAnnouncement = announcement;
    m_editorDraft = draft;
    Q_EMIT editorChanged();
}

void AnnouncementsScreenState::askDelete(const Announcement &announcement)
{
    askDeleteRow(QVariant::fromValue(announcement));
}

void AnnouncementsScreenState::showActions(const Announcement &announcement)
{
    showActionsFor(QVariant::fromValue(announcement));
}

void AnnouncementsScreenState::closeEditor()
{
    // Closing an editor that is not open emits nothing.
    if (!m_editorDraft)
        return;
    m_editorAnnouncement.reset();
    m_editorDraft.reset();
    Q_EMIT editorChanged();
}

Confirmation::Prompt AnnouncementsScreenState::deletePrompt() const
{
    return {QStringLiteral("删除公告"), QStringLiteral("删除后该公告将不再下发给客户端。"), QStringLiteral("确认删除"),
            true};
}

void AnnouncementsScreenState::deleteRow(const QVariant &row)
{
    if (m_model)
        m_model->confirmDelete(row.value<Announcement>());
}

void AnnouncementsScreenState::quickEdit()
{
    if (const std::optional<Announcement> target = takeActionTargetAs<Announcement>()) {
        // The announcement is copied into the callback, which runs later; the model is checked
        // again there because it may be gone by then.
        handOff()->after([this, announcement = *target] {
            if (m_model)
                m_model->openEditor(announcement);
        });
    }
}

void AnnouncementsScreenState::quickToggle()
{
    // No sheet follows: the switch runs at once.
    if (const std::optional<Announcement> target = takeActionTargetAs<Announcement>(); target && m_model)
        m_model->confirmToggle(*target);
}
