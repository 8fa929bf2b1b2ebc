// Dashboard figures, unread feedback and the signed-in account's profile. Every figure is counted from the
// store at each request, so the other screens' writes (cards made, instances added) show at once.

#include "Backend.h"
#include "Routes.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace devbackend {

// With no default case, a compiler that checks enum switches can point out an enumerator added
// later; a value outside the three yields a null string.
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

/// Test hook state: paths of this file that answer with a refusal instead of their figures.
QHash<QString, RequestError> &failures()
{
    // One map serves the whole process: the wrappers read it and the test hook writes it. It
    // outlives a Backend, which is why registerDashboardRoutes empties it first.
    static QHash<QString, RequestError> map;
    return map;
}

/// Runs a route unless a test made its path fail.
Handler failable(QString path, Handler handler)
{
    // The lookup runs at each request, not at registration, so a refusal set or lifted by the hook
    // applies from the next request without registering the route again.
    return [path = std::move(path), handler = std::move(handler)](Ctx &c) {
        const auto it = failures().constFind(path);
        if (it != failures().cend())
            throw *it;
        // Reached only when the path has no entry; a refused request never runs its handler.
        return handler(c);
    };
}

HttpResponse dashboard(Ctx &c)
{
    const Store &s = c.store;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Online means seen within the last 15 minutes, and a card seen exactly 900 seconds ago still
    // counts.
    const QDateTime onlineSince = now.addSecs(-15 * 60);
    qint64 active = 0;
    qint64 online = 0;
    qint64 users = 0;
    // The three tallies are independent, so one card can raise all of them. Users are counted per
    // card with a machine code, so one machine holding two cards counts twice.
    for (const Card &card : s.cards()) {
        if (card.status == QLatin1String("used"))
            ++active;
        if (card.lastSeenAt.isValid() && card.lastSeenAt >= onlineSince)
            ++online;
        if (!card.hwid.isEmpty())
            ++users;
    }
    // The day starts at the server's local midnight, converted to UTC for the comparison. At
    // UTC+8, local midnight of 2 May is 16:00 UTC on 1 May.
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
    // The user is dereferenced unchecked, so this handler belongs only on routes that need a
    // session, as its registration with Access::Session does.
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
    failures().clear();
    const QString dataPath = QStringLiteral("/admin/custom_dashboard/data");
    const QString unreadPath = QStringLiteral("/admin/feedback_unread_count");
    const QString profilePath = QStringLiteral("/api/desktop/me");
    // The path is given twice, as the route and as the key into the failure map. The two must
    // match, or the hook could not reach the route.
    b.route("GET", dataPath, Access::Session, BodyKind::None, ErrorStyle::Json, failable(dataPath, dashboard));
    b.route("GET", unreadPath, Access::Session, BodyKind::None, ErrorStyle::Json, failable(unreadPath, [](Ctx &c) {
                return HttpResponse::json(200, QJsonObject{{QStringLiteral("count"), c.store.unreadFeedback}});
            }));
    b.route("GET", profilePath, Access::Session, BodyKind::None, ErrorStyle::Json, failable(profilePath, profile));

    // Without test hooks the map has no writer, so it stays empty and each wrapper simply calls
    // its handler.
    if (!b.options().testHooks)
        return;
    // {"path", "status", "msg"} makes one of the routes above refuse until {"path"} alone restores it.
    b.route(
        "POST", QStringLiteral("/__test/dashboard-failure"), Access::Public, BodyKind::None, ErrorStyle::Json,
        [dataPath, unreadPath, profilePath](Ctx &c) {
            // The route is registered as public, so this loopback check is what limits who may
            // call it.
            if (!c.req.peer.isLoopback())
                throw RequestError{403, QStringLiteral("仅限本机调用")};
            // A body that is not a JSON object ends up as an empty object, and so is handled like
            // one with no path.
            const QJsonDocument doc = QJsonDocument::fromJson(c.req.body);
            const QJsonObject o = doc.object();
            const QString path = jsonString(o, QStringLiteral("path"), QStringLiteral("path"));
            // Only the three wrapped paths are accepted, since an entry for another path would
            // never be looked up.
            if (path != dataPath && path != unreadPath && path != profilePath)
                throw RequestError{400, QStringLiteral("path 须为面板接口")};
            const std::optional<qint64> status = jsonOptInt(o, QStringLiteral("status"), QStringLiteral("status"), 400,
                                                            599);
            // Removing a path that has no entry does nothing, so restoring twice also answers ok.
            if (!status) {
                failures().remove(path);
                return HttpResponse::ok();
            }
            const QString msg = jsonOptString(o, QStringLiteral("msg"), QStringLiteral("msg")).value_or(QString());
            // Inserting again for the same path replaces the earlier status and message.
            failures().insert(path, RequestError{int(*status), msg});
            return HttpResponse::ok();
        },
        false);
}

} // namespace devbackend
