#include "AnnouncementEditorModel.h"

#include "APIClient.h"
#include "AnnouncementsViewModel.h"
#include "Lenient.h"

AnnouncementEditorModel::AnnouncementEditorModel(QObject *parent) : QObject(parent)
{
    m_draft = AnnouncementsViewModel::newDraft();
}

AnnouncementEditorModel::~AnnouncementEditorModel()
{
    m_lifetime.end(); // first: the cancellation resumes the waiting lookup at once
    m_lookup.cancel();
}

void AnnouncementEditorModel::setScreenModel(AnnouncementsViewModel *model)
{
    if (model == m_screen)
        return;
    m_screen = model;
    Q_EMIT screenModelChanged();
}

void AnnouncementEditorModel::setToast(ToastCenter *toast)
{
    if (toast == m_toast)
        return;
    m_toast = toast;
    Q_EMIT toastChanged();
}

QVariant AnnouncementEditorModel::announcementForQml() const
{
    return m_announcement ? QVariant::fromValue(*m_announcement) : QVariant();
}

void AnnouncementEditorModel::setAnnouncementForQml(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Announcement>())
        setAnnouncement(value.value<Announcement>());
    else
        setAnnouncement(std::nullopt);
}

void AnnouncementEditorModel::setAnnouncement(const std::optional<Announcement> &announcement)
{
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
    if (m_isSaving)
        return QStringLiteral("提交中…");
    return isEditing() ? QStringLiteral("保存公告") : QStringLiteral("发布公告");
}

QString AnnouncementEditorModel::successText() const
{
    return isEditing() ? QStringLiteral("公告已保存") : QStringLiteral("公告已发布");
}

void AnnouncementEditorModel::edit(const std::function<void()> &change)
{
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
    return !trimmedBlanks(m_draft.title).isEmpty() && !trimmedWhitespace(m_draft.content).isEmpty()
        && m_draft.softwareID.has_value() && !m_isSaving;
}

void AnnouncementEditorModel::loadInstances()
{
    loadInstancesTask();
}

QCoro::Task<> AnnouncementEditorModel::loadInstancesTask()
{
    const LifetimeToken alive = m_lifetime.token();
    InstanceLookupResponse response;
    try {
        QCoro::Task<InstanceLookupResponse> request = [this] {
            RequestScope::Use use(m_lookup);
            return APIClient::shared()->getJSON<InstanceLookupResponse>(QStringLiteral("/admin/card/instances"));
        }();
        response = co_await std::move(request);
    } catch (...) {
        co_return; // no banner, no toast, no session notice: the choices stay as they were
    }
    if (!alive)
        co_return;
    const QString name = selectedInstanceName();
    m_instances = response.items;
    Q_EMIT instancesChanged();
    if (selectedInstanceName() != name)
        Q_EMIT selectionTextChanged();
}

void AnnouncementEditorModel::submit()
{
    submitTask();
}

QCoro::Task<> AnnouncementEditorModel::submitTask()
{
    if (!canSubmit())
        co_return;
    const bool hadError = !m_errorText.isEmpty();
    m_isSaving = true;
    m_errorText.clear();
    Q_EMIT isSavingChanged();
    Q_EMIT canSubmitChanged();
    if (hadError)
        Q_EMIT errorTextChanged();

    // What the submission needs after it returns, held here: the sheet may be closed meanwhile.
    const LifetimeToken alive = m_lifetime.token();
    const QPointer<ToastCenter> toast = m_toast;
    const QString success = successText();
    const AnnouncementDraft draft = m_draft;
    std::optional<QString> failure;
    if (m_submit) {
        failure = co_await m_submit(draft);
    } else if (QPointer<AnnouncementsViewModel> screen = m_screen) {
        if (m_announcement)
            failure = co_await screen->update(draft, m_announcement->id);
        else
            failure = co_await screen->create(draft);
    } else {
        failure = QStringLiteral("操作失败");
    }

    const bool failed = failure && !failure->isEmpty();
    if (!failed && toast)
        toast->show(success, ToastStyle::Success);
    if (!alive)
        co_return;
    m_isSaving = false;
    if (failed)
        m_errorText = *failure;
    Q_EMIT isSavingChanged();
    Q_EMIT canSubmitChanged();
    if (failed)
        Q_EMIT errorTextChanged();
    else
        Q_EMIT finished();
}
