// Every tenant: list, ban and quotas, subscription days, password reset.

#include "AdminOpsRoutes.h"
#include "Backend.h"

#include <QJsonArray>

namespace devbackend {

namespace {

// Lists the tenants and changes their state, limits, subscription days and password. The changing
// handlers get the account from tenantById, which throws a 404 before anything is written, then
// check the request and write straight to the stored account. Two of them reply with tenantJson,
// so the caller receives the new state in the same shape as the list. A ban and a password reset
// also end the tenant's sessions.
QJsonObject tenantJson(const Store &s, const Account &a)
{
    int software = a.demoSoftwareCount;
    // A negative demoSoftwareCount means there is no preset figure, and the number of stored
    // instances is used; 0 is a real count and stays.
    if (software < 0)
        software = int(s.instances.size());
    const QJsonObject sub = subscriptionJson(a);
    return QJsonObject{{QStringLiteral("id"), a.id},
                       {QStringLiteral("username"), a.username},
                       {QStringLiteral("email"), a.email},
                       {QStringLiteral("role"), roleWord(a.role)},
                       {QStringLiteral("is_active"), a.active},
                       {QStringLiteral("sub_active"), sub.value(QStringLiteral("active"))},
                       {QStringLiteral("sub_days_left"), sub.value(QStringLiteral("days_left"))},
                       {QStringLiteral("sub_expires_at"), formatDate(a.subExpiresAt)},
                       {QStringLiteral("plan"), a.plan},
                       {QStringLiteral("software_count"), software},
                       {QStringLiteral("software_limit"), a.softwareLimit},
                       {QStringLiteral("daily_card_limit"), a.dailyCardLimit},
                       {QStringLiteral("created_at"), formatDate(a.createdAt)}};
}

// Sub-accounts get the same 404 as an unknown id. The result is a reference, so handlers must bind
// it as Account & for their changes to reach the store.
Account &tenantById(Ctx &c)
{
    Account *a = c.store.account(c.id());
    if (!a || a->role == Role::SubAccount)
        throw RequestError{404, QStringLiteral("租户不存在")};
    return *a;
}

HttpResponse patchTenant(Ctx &c)
{
    Account &t = tenantById(c);
    // All three fields are optional and are read before the first write, so an error in a later
    // one leaves the tenant unchanged.
    const auto active = jsonOptBool(c.json, QStringLiteral("is_active"), QStringLiteral("is_active"));
    const auto software = jsonOptInt(c.json, QStringLiteral("software_limit"), QStringLiteral("software_limit"), 0,
                                     10000);
    const auto cards = jsonOptInt(c.json, QStringLiteral("daily_card_limit"), QStringLiteral("daily_card_limit"), 0,
                                  10000000);
    // This tests presence, not value: is_active false or a limit of 0 counts as an update.
    if (!active && !software && !cards)
        throw RequestError{400, QStringLiteral("没有可更新的字段")};
    // tenantById rejects only sub-accounts, so the caller's own id can arrive here. Without this
    // check the caller could ban itself and lose its session.
    if (active && !*active && t.id == c.user->id)
        throw RequestError{400, QStringLiteral("不能封禁当前登录的账号")};
    if (active) {
        t.active = *active;
        // Clearing the flag alone would leave existing sessions in the store, so a ban ends them
        // at once.
        if (!t.active)
            c.store.endSessionsOf(t.id);
    }
    if (software)
        t.softwareLimit = *software;
    if (cards)
        t.dailyCardLimit = *cards;
    return HttpResponse::ok(QStringLiteral("已保存"), {{QStringLiteral("data"), tenantJson(c.store, t)}});
}

HttpResponse adjustDays(Ctx &c)
{
    Account &t = tenantById(c);
    // A negative number takes days away, and the limit is 3650 in either direction. The new end
    // date is worked out by extendSubscription.
    const qint64 days = jsonInt(c.json, QStringLiteral("days"), QStringLiteral("days"), -3650, 3650);
    if (days == 0)
        throw RequestError{400, QStringLiteral("调整天数不能为 0")};
    c.store.extendSubscription(t, int(days), QString());
    return HttpResponse::ok(QStringLiteral("订阅时长已调整"), {{QStringLiteral("data"), tenantJson(c.store, t)}});
}

HttpResponse resetPassword(Ctx &c)
{
    Account &t = tenantById(c);
    const QString password = jsonString(c.json, QStringLiteral("password"), QStringLiteral("password"));
    // Checked before hashing, since the length cannot be told from the hash; 8 and 128 are both
    // allowed.
    if (password.size() < 8 || password.size() > 128)
        throw RequestError{400, QStringLiteral("新密码须为 8 到 128 位")};
    t.passwordHash = hashPassword(password);
    // Every session of the tenant ends, its own sub-accounts' too.
    c.store.endSessionsOf(t.id);
    return HttpResponse::ok(QStringLiteral("密码已重置并强制下线"));
}

} // namespace

void registerAdminOpsTenantRoutes(Backend &b)
{
    const auto J = ErrorStyle::Json;
    const auto A = Access::Superadmin;
    b.route("GET", QStringLiteral("/api/desktop/users"), A, BodyKind::None, J, [](Ctx &c) {
        QJsonArray list;
        for (const Account &a : c.store.accounts) {
            // Only vendors are listed, which is narrower than tenantById: an account with another
            // role, except a sub-account, can still be changed by id.
            if (a.role == Role::Vendor)
                list.append(tenantJson(c.store, a));
        }
        return HttpResponse::json(200, list);
    });
    b.route("PATCH", QStringLiteral("/api/desktop/users/{id}"), A, BodyKind::Json, J, patchTenant);
    b.route("POST", QStringLiteral("/api/desktop/users/{id}/adjust-sub-days"), A, BodyKind::Json, J, adjustDays);
    b.route("POST", QStringLiteral("/api/desktop/users/{id}/reset-password"), A, BodyKind::Json, J, resetPassword);
}

} // namespace devbackend
