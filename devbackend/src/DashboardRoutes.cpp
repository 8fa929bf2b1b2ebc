// Dashboard figures, unread feedback and the signed-in account's profile.

#include "Backend.h"
#include "Routes.h"

#include <QJsonArray>

namespace devbackend {

QString roleWord(Role r)
{
    switch (r) {
    case Role::Superadmin: return QStringLiteral("superadmin");
    case Role::Vendor: return QStringLiteral("vendor");
    case Role::SubAccount: return QStringLiteral("subaccount");
    }
    return {};
}

namespace {

HttpResponse dashboard(Ctx &c)
{
    const Store &s = c.store;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime onlineSince = now.addSecs(-15 * 60);
    qint64 active = 0;
    qint64 online = 0;
    qint64 users = 0;
    for (const Card &card : s.cards()) {
        if (card.status == QLatin1String("used"))
            ++active;
        if (card.lastSeenAt.isValid() && card.lastSeenAt >= onlineSince)
            ++online;
        if (!card.hwid.isEmpty())
            ++users;
    }
    const QDateTime midnight = QDateTime(QDateTime::currentDateTime().date(), QTime(0, 0)).toUTC();
    qint64 today = 0;
    for (const VerifyLog &l : s.verifyLogs) {
        if (l.at >= midnight)
            ++today;
    }
    return HttpResponse::json(200, QJsonObject{
                                       {QStringLiteral("total_cards"), qint64(s.cards().size())},
                                       {QStringLiteral("active_cards"), active},
                                       {QStringLiteral("online_cards"), online},
                                       {QStringLiteral("total_software"), qint64(s.instances.size())},
                                       {QStringLiteral("total_users"), users},
                                       {QStringLiteral("today_access"), today},
                                   });
}

HttpResponse profile(Ctx &c)
{
    const Account &a = *c.user;
    const Account &t = c.tenant();
    return HttpResponse::json(200, QJsonObject{
                                       {QStringLiteral("id"), a.id},
                                       {QStringLiteral("username"), a.username},
                                       {QStringLiteral("role"), roleWord(a.role)},
                                       {QStringLiteral("email"), a.email},
                                       {QStringLiteral("parent_id"), a.parentId},
                                       {QStringLiteral("tenant_id"), t.id},
                                       {QStringLiteral("permissions"), QJsonArray::fromStringList(a.permissions)},
                                       {QStringLiteral("created_at"), formatDate(a.createdAt)},
                                   });
}

} // namespace

void registerDashboardRoutes(Backend &b)
{
    b.route("GET", QStringLiteral("/admin/custom_dashboard/data"), Access::Session, BodyKind::None, ErrorStyle::Json,
            dashboard);
    b.route("GET", QStringLiteral("/admin/feedback_unread_count"), Access::Session, BodyKind::None,
            ErrorStyle::Json, [](Ctx &c) {
                return HttpResponse::json(200, QJsonObject{{QStringLiteral("count"), c.store.unreadFeedback}});
            });
    b.route("GET", QStringLiteral("/api/desktop/me"), Access::Session, BodyKind::None, ErrorStyle::Json, profile);
}

} // namespace devbackend
