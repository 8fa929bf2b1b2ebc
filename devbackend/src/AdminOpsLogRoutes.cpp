// The verification log of every account: counters, outcome and time filters, keyword, pages.

#include "AdminOpsRoutes.h"
#include "Backend.h"

#include <QJsonArray>

namespace devbackend {

namespace {

// Answers the verification log query in one pass over the stored logs. An entry meets the time
// limit first, then the keyword, then the outcome filter, and the counters sit between these
// steps: the stats are taken before the outcome filter, the page total after it. Rows are built
// just for the requested page, but the loop runs to the end so that the counts cover all matches.
// The route asks for no more than a session, so the handler does the sub-account permission check
// itself.
HttpResponse verificationLogs(Ctx &c)
{
    if (c.user->role == Role::SubAccount && !c.user->permissions.contains(QStringLiteral("verification_logs_view")))
        throw RequestError{403, QStringLiteral("没有查看验证日志的权限")};
    const QString range = queryChoice(
        c, QStringLiteral("time_range"),
        {QString(), QStringLiteral("today"), QStringLiteral("1h"), QStringLiteral("24h")});
    const QString result = queryChoice(c, QStringLiteral("result"),
                                       {QString(), QStringLiteral("success"), QStringLiteral("failed")});
    const qint64 page = queryInt(c, QStringLiteral("page"), 1, 1, 100000);
    const qint64 size = queryInt(c, QStringLiteral("page_size"), 30, 1, 100);
    const QString keyword = c.query.value(QStringLiteral("keyword")).trimmed();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // An absent range and "today" both fall to the last branch, local midnight, so the query
    // always has a lower limit. 1h and 24h are rolling windows and can reach back into yesterday.
    const QDateTime since = range == QLatin1String("1h")    ? now.addSecs(-3600)
                            : range == QLatin1String("24h") ? now.addSecs(-86400)
                                                            : localStart(QDate::currentDate());

    qint64 total = 0;
    qint64 ok = 0;
    qint64 matched = 0;
    QJsonArray items;
    for (const VerifyLog &l : c.store.verifyLogs) {
        if (l.at < since)
            continue;
        // One matching field is enough. A keyword of spaces alone was trimmed to empty and filters
        // nothing.
        if (!keyword.isEmpty()) {
            const bool hit = l.cardKey.contains(keyword, Qt::CaseInsensitive)
                             || l.hwid.contains(keyword, Qt::CaseInsensitive) || l.ip.contains(keyword)
                             || l.reasonDisplay.contains(keyword, Qt::CaseInsensitive)
                             || l.reasonCode.contains(keyword, Qt::CaseInsensitive)
                             || l.softwareName.contains(keyword, Qt::CaseInsensitive);
            if (!hit)
                continue;
        }
        ++total;
        if (l.success)
            ++ok;
        // With "failed" the right side is false, so successful entries are skipped; with "success"
        // it is true and failures are skipped.
        if (!result.isEmpty() && l.success != (result == QLatin1String("success")))
            continue;
        ++matched;
        // matched already includes this entry, so it is a 1-based position: page 2 with size 30
        // takes matches 31 to 60. A page past the end gives an empty list with the full total.
        if (matched > (page - 1) * size && matched <= page * size) {
            items.append(QJsonObject{
                {QStringLiteral("id"), l.id},
                {QStringLiteral("timestamp"), formatDate(l.at)},
                {QStringLiteral("result"), l.success ? QStringLiteral("success") : QStringLiteral("failed")},
                {QStringLiteral("outcome_label"), l.success ? QStringLiteral("通过") : QStringLiteral("拒绝")},
                {QStringLiteral("reason_code"), l.reasonCode},
                {QStringLiteral("reason_display"), l.reasonDisplay},
                {QStringLiteral("software_name"), l.softwareName},
                {QStringLiteral("card_key_masked"), maskKey(l.cardKey)},
                {QStringLiteral("ip"), l.ip},
                {QStringLiteral("hwid"), l.hwid},
            });
        }
    }
    // stats.total ignores the outcome filter, while the outer total is the count to page through.
    return HttpResponse::json(
        200, QJsonObject{{QStringLiteral("stats"), QJsonObject{{QStringLiteral("total"), total},
                                                               {QStringLiteral("success"), ok},
                                                               {QStringLiteral("failed"), total - ok}}},
                         {QStringLiteral("items"), items},
                         {QStringLiteral("total"), matched},
                         {QStringLiteral("page"), page},
                         {QStringLiteral("page_size"), size}});
}

} // namespace

void registerAdminOpsLogRoutes(Backend &b)
{
    const auto J = ErrorStyle::Json;
    const auto S = Access::Session;
    b.route("GET", QStringLiteral("/api/desktop/verification-logs"), S, BodyKind::None, J, verificationLogs);
}

} // namespace devbackend
