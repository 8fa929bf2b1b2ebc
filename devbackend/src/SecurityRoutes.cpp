// The ban center: the summary of bans and incidents, and pages of incidents. Sub-accounts need the
// "blacklist_manage" permission.

#include "Backend.h"
#include "Routes.h"

#include <QJsonArray>
#include <algorithm>

namespace devbackend {

namespace {

// Stops the request by throwing, so handlers call it first, before they read any data. Roles other
// than SubAccount pass without a look at their permissions. c.user is dereferenced, so the request
// must have a signed-in user.
void requireSecurityPermission(const Ctx &c)
{
    if (c.user->role == Role::SubAccount && !c.user->permissions.contains(QStringLiteral("blacklist_manage")))
        throw RequestError{403, QStringLiteral("无权查看安全事件")};
}

// Shared by the summary and the paged list, so an incident has the same shape in both replies.
QJsonObject incidentJson(const Incident &i)
{
    return QJsonObject{
        {QStringLiteral("id"), i.id},
        {QStringLiteral("timestamp"), formatDate(i.at)},
        {QStringLiteral("reason_code"), i.reasonCode},
        {QStringLiteral("reason_label"), i.reasonLabel},
        {QStringLiteral("severity"), i.severity},
        {QStringLiteral("action_label"), i.actionLabel},
        {QStringLiteral("ip"), i.ip},
        {QStringLiteral("hwid"), i.hwid},
        {QStringLiteral("card_key_masked"), i.cardKey},
        {QStringLiteral("software_name"), i.softwareName},
        {QStringLiteral("detail"), i.detail},
    };
}

// Gathers the incident figures in a single pass over the incidents, then ranks the reasons and
// counts the banned cards. Nothing is cached, so each call costs a walk over all incidents and all
// cards.
HttpResponse summary(Ctx &c)
{
    requireSecurityPermission(c);
    const qint64 hours = queryInt(c, QStringLiteral("hours"), 24, 1, 720);
    const Store &s = c.store;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime windowStart = now.addSecs(-hours * 3600);
    const QDateTime weekStart = now.addDays(-7);
    qint64 inWindow = 0;
    qint64 critical = 0;
    qint64 week = 0;
    QMap<QString, QPair<QString, qint64>> reasons;
    QJsonArray recent;
    for (const Incident &i : s.incidents) {
        // The seven-day count has its own limit and must come before the window test, which skips
        // the rest. With hours=24 an incident three days old counts for the week only; with
        // hours=720 one ten days old counts for the window only.
        if (i.at >= weekStart)
            ++week;
        if (i.at < windowStart)
            continue;
        ++inWindow;
        if (i.severity == QLatin1String("critical") || i.severity == QLatin1String("high"))
            ++critical;
        // operator[] creates a missing entry with a count of zero. When incidents with one code
        // carry different labels, the label of the last one visited is kept.
        auto &r = reasons[i.reasonCode];
        r.first = i.reasonLabel;
        ++r.second;
        // Takes the first ten matches in stored order without sorting by time, so the order of
        // Store::incidents decides what is shown.
        if (recent.size() < 10)
            recent.append(incidentJson(i));
    }
    QList<QPair<QString, QPair<QString, qint64>>> sorted;
    for (auto it = reasons.begin(); it != reasons.end(); ++it)
        sorted.append({it.key(), it.value()});
    // The map yields its entries in order of reason code, and the stable sort keeps that order
    // among equal counts. Counts A=2, B=5, C=2 become B, A, C on each call, so ties do not jump
    // about.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.second.second > b.second.second; });
    QJsonArray top;
    for (qsizetype n = 0; n < sorted.size() && n < 5; ++n)
        top.append(QJsonObject{{QStringLiteral("reason_code"), sorted.at(n).first},
                               {QStringLiteral("label"), sorted.at(n).second.first},
                               {QStringLiteral("count"), sorted.at(n).second.second}});
    qint64 bannedCards = 0;
    for (const Card &card : s.cards()) {
        if (card.status == QLatin1String("banned"))
            ++bannedCards;
    }
    const QJsonObject data{
        {QStringLiteral("banned_ips"), qint64(s.bannedIps.size())},
        {QStringLiteral("banned_hwids"), qint64(s.bannedHwids.size())},
        {QStringLiteral("banned_cards"), bannedCards},
        {QStringLiteral("incidents_window"), inWindow},
        {QStringLiteral("incidents_critical"), critical},
        {QStringLiteral("incidents_7d"), week},
        {QStringLiteral("window_hours"), hours},
        {QStringLiteral("top_reasons"), top},
        {QStringLiteral("recent"), recent},
    };
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("data"), data}});
}

HttpResponse incidents(Ctx &c)
{
    requireSecurityPermission(c);
    const qint64 page = queryInt(c, QStringLiteral("page"), 1, 1, 100000);
    const qint64 size = queryInt(c, QStringLiteral("size"), 20, 1, 100);
    const QList<Incident> &all = c.store.incidents;
    QJsonArray items;
    // Pages start at 1: page 3 with size 20 covers indexes 40 to 59. A page past the end gives an
    // empty list with the true total, not an error.
    for (qint64 i = (page - 1) * size; i < qint64(all.size()) && i < page * size; ++i)
        items.append(incidentJson(all.at(i)));
    const QJsonObject data{{QStringLiteral("total"), qint64(all.size())},
                           {QStringLiteral("page"), page},
                           {QStringLiteral("size"), size},
                           {QStringLiteral("items"), items}};
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("data"), data}});
}

} // namespace

// The session requirement is declared here, but the permission check sits in the handlers, so a
// new route in this family has to call requireSecurityPermission() itself.
void registerSecurityRoutes(Backend &b)
{
    b.route("GET", QStringLiteral("/admin/ban_center/data"), Access::Session, BodyKind::None, ErrorStyle::Json,
            summary);
    b.route("GET", QStringLiteral("/admin/ban_center/incidents"), Access::Session, BodyKind::None, ErrorStyle::Json,
            incidents);
}

} // namespace devbackend
