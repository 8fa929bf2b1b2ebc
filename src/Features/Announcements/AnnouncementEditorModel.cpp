/*
 * Holds the draft of one announcement and takes it to its submission. Changes to the draft run
 * through edit, which compares the state before and after and emits the signals that follow from
 * the difference. The mode comes from m_announcement: set means editing, empty means publishing,
 * and the titles, the success text and the call to the screen model depend on it. The instances to
 * choose from are looked up separately, and their arrival can change the shown name without
 * touching the draft.
 */
#include "AnnouncementEditorModel.h"

#include "APIClient.h"
#include "AnnouncementsViewModel.h"
#include "Lenient.h"
#include "ScopedClient.h"

AnnouncementEditorModel::AnnouncementEditorModel(QObject *parent) : EditorFormModel(parent)
{
    m_draft = AnnouncementsViewModel::newDraft();
    // No submission while one runs.
    connect(this, &EditorFormModel::isSavingChanged, this, &AnnouncementEditorModel::canSubmitChanged);
}

AnnouncementEditorModel::~AnnouncementEditorModel()
{
    endLifetime(); // first: the cancellation resumes the waiting lookup at once
    m_lookup.cancel();
}

void AnnouncementEditorModel::setScreenModel(AnnouncementsViewModel *model)
{
    if (model == m_screen)
        return;
    m_screen = model;
    Q_EMIT screenModelChanged();
}

QVariant AnnouncementEditorModel::announcementForQml() const
{
    return m_announcement ? QVariant::fromValue(*m_announcement) : QVariant();
}

void AnnouncementEditorModel::setAnnouncementForQml(const QVariant &value)
{
    // The type must match exactly: undefined, null or a value of another type clears the
    // announcement and so switches to publishing.
    if (value.metaType() == QMetaType::fromType<Announcement>())
        setAnnouncement(value.value<Announcement>());
    else
        setAnnouncement(std::nullopt);
}

void AnnouncementEditorModel::setAnnouncement(const std::optional<Announcement> &announcement)
{
    // Sets the mode alone. The draft keeps its contents, so a caller that starts editing fills it
    // through setDraft.
    m_announcement = announcement;
    Q_EMIT modeChanged();
    Q_EMIT isSavingChanged(); // the submit title follows the mode
}

void AnnouncementEditorModel::setDraft(const AnnouncementDraft &draft)
{
    edit([&] { m_draft = draft; });
}

QString AnnouncementEditorModel::navigationTitle() const
{
    return isEditing() ? QStringLiteral("编辑公告") : QStringLiteral("发布公告");
}

QString AnnouncementEditorModel::submitTitle() const
{
    if (isSaving())
        return QStringLiteral("提交中…");
    return isEditing() ? QStringLiteral("保存公告") : QStringLiteral("发布公告");
}

QString AnnouncementEditorModel::successText() const
{
    return isEditing() ? QStringLiteral("公告已保存") : QStringLiteral("公告已发布");
}

void AnnouncementEditorModel::edit(const std::function<void()> &change)
{
    // The derived values must be taken before the change runs. Emptying the title of an otherwise
    // complete draft, for example, emits draftChanged and canSubmitChanged but not
    // selectionTextChanged; an edit that leaves the draft equal emits nothing.
    const AnnouncementDraft before = m_draft;
    const bool couldSubmit = canSubmit();
    const QString name = selectedInstanceName();
    change();
    if (m_draft == before)
        return;
    Q_EMIT draftChanged();
    if (canSubmit() != couldSubmit)
        Q_EMIT canSubmitChanged();
    if (selectedInstanceName() != name)
        Q_EMIT selectionTextChanged();
}

void AnnouncementEditorModel::setTitle(const QString &title)
{
    edit([&] { m_draft.title = title; });
}

void AnnouncementEditorModel::setContent(const QString &content)
{
    edit([&] { m_draft.content = content; });
}

void AnnouncementEditorModel::setActive(bool active)
{
    edit([&] { m_draft.isActive = active; });
}

void AnnouncementEditorModel::setSoftwareIDForQml(const QVariant &id)
{
    edit([&] { m_draft.setSoftwareIDForQml(id); });
}

QVariantList AnnouncementEditorModel::instancesForQml() const
{
    QVariantList list;
    list.reserve(m_instances.size());
    for (const InstanceRef &ref : m_instances)
        list.append(QVariantMap{{QStringLiteral("id"), ref.id}, {QStringLiteral("name"), ref.name}});
    return list;
}

QString AnnouncementEditorModel::selectedInstanceName() const
{
    // An id that is not in the list gives the same prompt as no choice, which is the case until
    // the instances arrive. canSubmit looks at the id, not at this name.
    if (m_draft.softwareID) {
        for (const InstanceRef &ref : m_instances) {
            if (ref.id == *m_draft.softwareID)
                return ref.name;
        }
    }
    return QStringLiteral("请选择实例");
}

bool AnnouncementEditorModel::canSubmit() const
{
    // A title or content of blanks counts as empty, but the trimming serves this test alone: the
    // draft is submitted as typed.
    return !trimmedBlanks(m_draft.title).isEmpty() && !trimmedWhitespace(m_draft.content).isEmpty()
           && m_draft.softwareID.has_value() && !isSaving();
}

void AnnouncementEditorModel::loadInstances() { loadInstancesTask(); }

QCoro::Task<> AnnouncementEditorModel::loadInstancesTask()
{
    const LifetimeToken alive = lifetime();
    const Outcome<InstanceLookupResponse> response = co_await settle([this] {
        return ScopedClient(APIClient::shared(), m_lookup)
            .getJSON<InstanceLookupResponse>(QStringLiteral("/admin/card/instances"));
    });
    // The destructor's cancellation resumes this coroutine while the object is being destroyed, so
    // no member may be touched before this check.
    if (!alive)
        co_return;
    // A failure shows no banner and no toast: the choices stay as they were. A lost sign-in ends the session,
    // as every read does.
    if (response.error) {
        LoadableViewModel::endSessionIfLost(response.error);
        co_return;
    }
    // Taken from the old list, to notice when the new one names or renames the instance already
    // chosen.
    const QString name = selectedInstanceName();
    m_instances = response.value->items;
    Q_EMIT instancesChanged();
    if (selectedInstanceName() != name)
        Q_EMIT selectionTextChanged();
}

void AnnouncementEditorModel::submit() { submitTask(); }

QCoro::Task<> AnnouncementEditorModel::submitTask()
{
    // canSubmit refuses a call while a submission runs, and hasSaved one after it has succeeded,
    // so a repeated tap does not publish twice.
    if (!canSubmit() || hasSaved())
        co_return;
    co_await runSubmission(
        [this]() -> Submission {
            const AnnouncementDraft draft = m_draft;
            if (m_submit)
                return m_submit(draft);
            // An existing announcement is updated under its id, a new one created. With neither
            // m_submit nor a screen model, the submission fails with a message instead of ending
            // silently.
            if (m_screen)
                return m_announcement ? m_screen->update(draft, m_announcement->id) : m_screen->create(draft);
            return failing(QStringLiteral("操作失败"));
        },
        successText());
}
