/*
 * Loads the instance list, filters it by the search text and runs the writes on single instances.
 * A fetch only prepares a closure, and the members change when that closure is run. Toggling and
 * deleting go through runRowWrite, and the same run methods serve both the awaitable calls and the
 * toasting confirmations. Creating and updating share save, which posts the draft as a multipart
 * form and yields an error text or none.
 */
#include "InstancesViewModel.h"

#include "APIClient.h"
#include "ActionToast.h"
#include "AppError.h"

#include <QJsonObject>

#include <algorithm>

namespace {

const QString ListPath = QStringLiteral("/admin/software/export/json");

/// Posts the editor's form with the page's CSRF token: none when accepted, else the back end's refusal.
QCoro::Task<std::optional<QString>> postForm(QString path, APIClient::Fields fields, QString fallback)
{
    APIClient *client = APIClient::shared();
    fields.insert(QStringLiteral("csrf_token"), co_await client->csrfToken());
    const APIClient::FormResponse response = co_await client->postMultipart(path, fields);
    // Any status below 400 counts as accepted, so a 302 yields none. A 422 yields the message
    // found in the body, or the fallback when there is none.
    if (response.status >= 400) {
        const QString message = APIError::extractMessage(response.body.toUtf8());
        co_return message.isEmpty() ? fallback : message;
    }
    co_return std::nullopt;
}

} // namespace

InstancesViewModel::InstancesViewModel(QObject *parent)
    : RowActionsViewModel(parent)
    , m_filtered(new InstanceListModel(this))
{
    showRowsIn(m_filtered);
}

int InstancesViewModel::maintenanceCount() const
{
    return int(
        std::count_if(m_instances.cbegin(), m_instances.cend(), [](const Instance &i) { return i.maintenanceMode; }));
}

void InstancesViewModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    // The filtered rows are rebuilt before the signal, so its listeners see rows that match the
    // new text.
    m_filtered->setSource(m_instances, m_searchText);
    Q_EMIT searchTextChanged();
}

QCoro::Task<LoadableViewModel::Publish> InstancesViewModel::fetch()
{
    QCoro::Task<QList<Instance>> request = loadRequests().getJSONArray<Instance>(ListPath);
    QList<Instance> list = co_await std::move(request);
    // Nothing is changed until the returned closure runs. It reads the search text at that moment,
    // so text typed while the request was under way is applied to the new list.
    co_return [this, list = std::move(list)] {
        m_instances = list;
        m_filtered->setSource(m_instances, m_searchText);
        Q_EMIT instancesChanged();
    };
}

QCoro::Task<QString> InstancesViewModel::toggleMaintenance(Instance instance, QString message)
{
    return textOf(runToggle(instance, message));
}

QCoro::Task<QString> InstancesViewModel::remove(Instance instance) { return textOf(runRemove(instance)); }

QCoro::Task<ActionResult> InstancesViewModel::runToggle(const Instance &instance, const QString &message)
{
    // The text follows the state before the request, not what the reload shows.
    const bool wasOn = instance.maintenanceMode;
    // The request carries the wanted state, not a flip command: an instance shown as off sends
    // enabled true and gets the "已开启维护模式" text on success.
    const QJsonObject body{
        {QStringLiteral("id"), instance.id},
        {QStringLiteral("enabled"), !wasOn},
        {QStringLiteral("message"), message},
    };
    // This is a plain function, not a coroutine, and the closure owns its copy of the body. As a
    // coroutine it could resume with references to toggleMaintenance's parameters after those are
    // gone.
    return runRowWrite(
        QStringLiteral("maintenance"), instance.id, sending([body] {
            return APIClient::shared()->sendJSON("POST", QStringLiteral("/admin/software/maintenance_toggle"), body);
        }),
        wasOn ? QStringLiteral("已关闭维护模式") : QStringLiteral("已开启维护模式"), QStringLiteral("操作失败"));
}

QCoro::Task<ActionResult> InstancesViewModel::runRemove(const Instance &instance)
{
    // The path is built up front so that the closure holds no reference to the instance; id 7
    // gives "/admin/software/delete?pks=7".
    const QString path = QStringLiteral("/admin/software/delete?pks=") + QString::number(instance.id);
    return runRowWrite(QStringLiteral("delete"), instance.id,
                       sending([path] { return APIClient::shared()->deleteRequest(path); }),
                       QStringLiteral("已删除实例 ") + instance.name, QStringLiteral("删除失败"));
}

QCoro::Task<std::optional<QString>> InstancesViewModel::create(InstanceDraft draft)
{
    return save(QStringLiteral("/admin/software/create"), draft, QStringLiteral("创建失败"));
}

QCoro::Task<std::optional<QString>> InstancesViewModel::update(InstanceDraft draft, Instance instance)
{
    return save(QStringLiteral("/admin/software/edit/") + QString::number(instance.id), draft,
                QStringLiteral("保存失败"));
}

QCoro::Task<std::optional<QString>> InstancesViewModel::save(QString path, const InstanceDraft &draft, QString fallback)
{
    // The draft is turned into fields before this returns, so the posting coroutine owns all it
    // needs and the draft reference is not kept.
    return runSave(postForm(std::move(path), draft.fields(), fallback), fallback);
}

void InstancesViewModel::confirmMaintenance(const Instance &instance, const QString &message)
{
    toastWhenDone(runToggle(instance, message));
}

void InstancesViewModel::confirmDelete(const Instance &instance) { toastWhenDone(runRemove(instance)); }
