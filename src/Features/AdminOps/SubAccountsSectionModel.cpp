/*
 * Shows the sub-accounts, switches or deletes them, and holds the form that creates one with an
 * e-mail code, granted instances and permissions. fetch() reads accounts and instances from two
 * endpoints, and setItems() and setInstances() put them into their models. The chosen instances
 * are kept as marks on m_instances and the chosen permissions in m_selectedPerms; permissionList()
 * joins both for create(). Switching, creating and deleting reload the section on success by
 * bumping the local tick.
 */
#include "SubAccountsSectionModel.h"

#include "Lenient.h"

#include <algorithm>

namespace {
const QString kPath = QStringLiteral("/api/desktop/sub-accounts");
const QString kSoftwarePath = QStringLiteral("/api/desktop/software");
} // namespace

const QList<std::pair<QString, QString>> &SubAccountsSectionModel::allPerms()
{
    // The first text is the key sent to the server, the second just the label; the list order is
    // the order of the chips.
    static const QList<std::pair<QString, QString>> perms{
        {QStringLiteral("card_create"), QStringLiteral("生成卡密")},
        {QStringLiteral("card_view_all"), QStringLiteral("查看卡密")},
        {QStringLiteral("card_edit"), QStringLiteral("编辑/解绑")},
        {QStringLiteral("card_ban"), QStringLiteral("封禁/解封")},
        {QStringLiteral("card_delete"), QStringLiteral("删除卡密")},
        {QStringLiteral("blacklist_manage"), QStringLiteral("黑名单")},
        {QStringLiteral("verification_logs_view"), QStringLiteral("验证日志")},
    };
    return perms;
}

// A new form starts with three permissions chosen: creating and viewing cards, and viewing the
// verification logs. A successful creation leaves the current choice as it is.
SubAccountsSectionModel::SubAccountsSectionModel(QObject *parent)
    : OpsSection(parent)
    , m_selectedPerms{QStringLiteral("card_create"), QStringLiteral("card_view_all"),
                      QStringLiteral("verification_logs_view")}
{
    // The keys "switch" and "delete" must match those claimed in toggleActive() and
    // deleteAccount(), so that each role follows its own write.
    m_items = showRows<OpsSubAccount>({{OpsSubAccount::SwitchingRole, QStringLiteral("switch")},
                                       {OpsSubAccount::DeletingRole, QStringLiteral("delete")}});
    m_instances = showRows<OpsGrantableInstance>();
}

SubAccountsSectionModel::~SubAccountsSectionModel() = default;

// The list is built anew on each read, with "active" taken from m_selectedPerms, so a change there
// has to be followed by selectedPermsChanged.
QVariantList SubAccountsSectionModel::permissions() const
{
    QVariantList list;
    for (const auto &[key, label] : allPerms()) {
        list.append(QVariantMap{{QStringLiteral("key"), key},
                                {QStringLiteral("label"), label},
                                {QStringLiteral("active"), m_selectedPerms.contains(key)}});
    }
    return list;
}

QString SubAccountsSectionModel::headerTitle() const { return QStringLiteral("子账号列表 (%1)").arg(m_items->count()); }

void SubAccountsSectionModel::setUsername(const QString &text)
{
    if (m_username == text)
        return;
    m_username = text;
    Q_EMIT formChanged();
}

void SubAccountsSectionModel::setEmail(const QString &text)
{
    if (m_email == text)
        return;
    m_email = text;
    Q_EMIT formChanged();
}

void SubAccountsSectionModel::setPassword(const QString &text)
{
    if (m_password == text)
        return;
    m_password = text;
    Q_EMIT formChanged();
}

void SubAccountsSectionModel::setCode(const QString &text)
{
    if (m_code == text)
        return;
    m_code = text;
    Q_EMIT formChanged();
}

// Both parts are sorted because a QSet has no dependable order. Ids are sorted as numbers before
// they become text: 12 and 3 give "software_3", "software_12", where a text sort would put 12
// first. With the initial permissions, "card_create", "card_view_all" and "verification_logs_view"
// follow.
QStringList SubAccountsSectionModel::permissionList() const
{
    const QSet<qint64> selected = selectedSids();
    QList<qint64> sids(selected.begin(), selected.end());
    std::sort(sids.begin(), sids.end());
    QStringList list;
    for (qint64 id : sids)
        list.append(QStringLiteral("software_%1").arg(id));
    QStringList perms(m_selectedPerms.begin(), m_selectedPerms.end());
    // Keys are ASCII, so UTF-16 order is character order.
    std::sort(perms.begin(), perms.end());
    return list + perms;
}

// Closing the form keeps what was typed; the fields are emptied in runCreate() after a success.
void SubAccountsSectionModel::toggleCreate()
{
    m_showCreate = !m_showCreate;
    Q_EMIT showCreateChanged();
}

void SubAccountsSectionModel::toggleInstance(int row)
{
    // An instance without an id would be granted as "software_0".
    const auto id = m_instances->idOf(row);
    if (!id)
        return;
    QSet<qint64> sids = selectedSids();
    // remove() returns false when the id was not in the set, which is the case where it has to be
    // added.
    if (!sids.remove(*id))
        sids.insert(*id);
    m_instances->setMarked(OpsGrantableInstance::SelectedRole, std::move(sids));
}

// The key is not compared with allPerms(), and permissionList() sends whatever is in the set, so
// callers must pass a key from permissions().
void SubAccountsSectionModel::togglePermission(const QString &key)
{
    if (!m_selectedPerms.remove(key))
        m_selectedPerms.insert(key);
    Q_EMIT selectedPermsChanged();
}

void SubAccountsSectionModel::sendCode()
{
    // The gate first: a second tap just after the first says nothing.
    const QString key = QStringLiteral("code");
    if (!mayWrite(key))
        return;
    if (m_email.isEmpty()) {
        showError(QStringLiteral("请先输入邮箱"));
        return;
    }
    // The claim is taken after the e-mail check, so a refused attempt does not leave the key busy.
    runSendCode(claimWrite(key), m_email);
}

void SubAccountsSectionModel::create()
{
    // The gate first: the first tap's success empties the form, and a second tap must not call it incomplete.
    const QString key = QStringLiteral("create");
    if (!mayWrite(key))
        return;
    // Fields are tested here for being empty, not for their format. The instance selection counts
    // as a required field too.
    if (m_username.isEmpty() || m_email.isEmpty() || m_password.isEmpty() || m_code.isEmpty()
        || selectedSids().isEmpty()) {
        showError(QStringLiteral("请完整填写并至少选择一个授权实例"));
        return;
    }
    // The body is a snapshot of the form, so edits made while the request runs do not change what
    // is sent.
    runCreate(claimWrite(key),
              QJsonObject{{QStringLiteral("username"), m_username},
                          {QStringLiteral("email"), m_email},
                          {QStringLiteral("password"), m_password},
                          {QStringLiteral("code"), m_code},
                          {QStringLiteral("permissions"), QJsonArray::fromStringList(permissionList())}});
}

void SubAccountsSectionModel::toggleActive(int row)
{
    const auto id = m_items->idOf(row);
    if (!id)
        return;
    // The wanted state is sent, not a request to flip: an active row sends false, and repeating
    // that request would still mean false.
    runToggle(claimRowWrite(u"switch", *id), *id, !m_items->at(row).isActive);
}

void SubAccountsSectionModel::askDelete(int row)
{
    const auto id = m_items->idOf(row);
    if (!id)
        return;
    const QString message = QStringLiteral("确定删除子账号「%1」吗？该操作不可撤销。").arg(m_items->at(row).username);
    // The id is captured instead of the row, so a reload while the question is open cannot direct
    // the deletion at another account. The write is claimed once the user confirms.
    confirmation()->ask({QStringLiteral("确认删除子账号"), message, QStringLiteral("删除"), true},
                        [this, id = *id] { deleteAccount(id); });
}

void SubAccountsSectionModel::deleteAccount(qint64 id) { runDelete(claimRowWrite(u"delete", id), id); }

// Both requests are started before the first co_await, so they overlap instead of running one
// after the other. The accounts are stored as soon as they arrive, while the instances are left to
// the returned closure.
QCoro::Task<LoadableViewModel::Publish> SubAccountsSectionModel::fetch()
{
    // This token is taken before any waiting. The accounts are written outside the returned
    // closure, so fetch() has to check for itself that this load is still the current one.
    const LifetimeToken current = currentLoad();
    const ScopedClient api = loadRequests();
    QCoro::Task<QList<QJsonObject>> accounts = api.getJSONDictionaryArray(kPath);
    QCoro::Task<QList<QJsonObject>> software = api.getJSONDictionaryArray(kSoftwarePath);
    QList<QJsonObject> rows = co_await std::move(accounts);
    // The sub-accounts show even when the instance read then fails.
    if (current)
        setItems(readRecords<OpsSubAccount>(rows));
    QList<OpsGrantableInstance> instances = readRecords<OpsGrantableInstance>(co_await std::move(software));
    // The closure is mutable because it moves its captured list out, and is therefore meant to run
    // once.
    co_return [this, instances = std::move(instances)]() mutable { setInstances(std::move(instances)); };
}

// Here one reply object carries both lists, the accounts under "items" and the instances under
// "software", unlike the two reads in fetch().
void SubAccountsSectionModel::publish(const QJsonObject &reply)
{
    setItems(readRecords<OpsSubAccount>(objectListOrEmpty(reply, u"items")));
    setInstances(readRecords<OpsGrantableInstance>(objectListOrEmpty(reply, u"software")));
}

void SubAccountsSectionModel::setItems(QList<OpsSubAccount> rows)
{
    m_items->setRows(std::move(rows));
    // The title contains the row count, so it is announced after the new rows are in place.
    Q_EMIT headerTitleChanged();
}

void SubAccountsSectionModel::setInstances(QList<OpsGrantableInstance> rows)
{
    // Only an empty selection is filled: a choice the user made, or one that survived a creation, stays.
    // The first instance that has an id: one without would be granted as "software_0".
    if (selectedSids().isEmpty()) {
        // With ids 0, 7, 9 and nothing chosen, 7 is marked. A user who clears the last choice
        // therefore gets a default again at the next load.
        const auto first = std::find_if(rows.cbegin(), rows.cend(), [](const auto &i) { return i.id != 0; });
        if (first != rows.cend())
            m_instances->setMarked(OpsGrantableInstance::SelectedRole, {first->id});
    }
    // The move comes last because the search above still points into rows.
    m_instances->setRows(std::move(rows));
}

// A sent code changes neither list, so there is no reload here, unlike the other writes.
QCoro::Task<> SubAccountsSectionModel::runSendCode([[maybe_unused]] WriteClaim claim, QString email)
{
    const WriteContext ctx = writeContext();
    QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("purpose"), QStringLiteral("subaccount")}};
    QString path = QStringLiteral("/auth/custom/send-code");
    const auto reply = co_await ctx.send(Method::Post, std::move(path), std::move(body));
    if (reply)
        toastSuccess(QStringLiteral("验证码已发送至邮箱"));
}

// On failure the form stays filled and open for another try. The members are touched only after
// ctx.alive() is confirmed, because the section may be gone once the wait ends.
QCoro::Task<> SubAccountsSectionModel::runCreate([[maybe_unused]] WriteClaim claim, QJsonObject body)
{
    const WriteContext ctx = writeContext();
    const auto reply = co_await ctx.send(Method::Post, kPath, std::move(body));
    if (!reply)
        co_return;
    toastSuccess(QStringLiteral("子账号创建成功"));
    if (!ctx.alive())
        co_return;
    // The state is emptied before the signals go out, so whoever reads it in response sees a
    // cleared form. The chosen instances and permissions are kept for the next account.
    m_showCreate = false;
    m_username.clear();
    m_email.clear();
    m_password.clear();
    m_code.clear();
    Q_EMIT showCreateChanged();
    Q_EMIT formChanged();
    bumpLocalTick();
}

// The row is not changed locally; the new state shows when the reload brings it.
QCoro::Task<> SubAccountsSectionModel::runToggle([[maybe_unused]] WriteClaim claim, qint64 id, bool active)
{
    const WriteContext ctx = writeContext();
    QJsonObject body{{QStringLiteral("is_active"), active}};
    const auto reply = co_await ctx.send(Method::Put, kPath + u'/' + QString::number(id), std::move(body));
    if (!reply)
        co_return;
    toastSuccess(QStringLiteral("状态已更新"));
    if (ctx.alive())
        bumpLocalTick();
}

QCoro::Task<> SubAccountsSectionModel::runDelete([[maybe_unused]] WriteClaim claim, qint64 id)
{
    const WriteContext ctx = writeContext();
    if (!co_await ctx.remove(kPath + u'/' + QString::number(id)))
        co_return;
    toastSuccess(QStringLiteral("子账号已删除"));
    if (ctx.alive())
        bumpLocalTick();
}
