// The service-wide subscription orders: summary, filters, pages and the bulk commands.

#include "AdminOpsRoutes.h"
#include "Backend.h"

#include <QJsonArray>
#include <QSet>

namespace devbackend {

namespace {

// Lists the subscription orders with money sums and runs bulk commands on them. ordersList
// filters, counts, sums and cuts out the page in one pass, then scans again for benchmarks that
// ignore the filters. ordersCommand checks the action and ids, then works directly on the same
// stored list, so the next listing shows its effect. The label functions turn stored words into
// display text, and rangeStart gives the date filter and the benchmarks their lower limit. Amounts
// stay whole fen until yuan formats them.
QString planLabel(const QString &plan)
{
    if (plan == QLatin1String("monthly"))
        return QStringLiteral("月卡订阅");
    if (plan == QLatin1String("quarterly"))
        return QStringLiteral("季卡订阅");
    if (plan == QLatin1String("yearly"))
        return QStringLiteral("年卡订阅");
    return QStringLiteral("自定义天数");
}

// An unknown provider is shown as its raw word, whereas planLabel gives an unknown plan the
// custom-days label.
QString providerLabel(const QString &p)
{
    if (p == QLatin1String("wechat"))
        return QStringLiteral("微信");
    if (p == QLatin1String("alipay"))
        return QStringLiteral("支付宝");
    if (p == QLatin1String("xunhupay"))
        return QStringLiteral("虎皮椒");
    if (p == QLatin1String("opcpay"))
        return QStringLiteral("一人付");
    if (p == QLatin1String("redeem"))
        return QStringLiteral("兑换码");
    return p;
}

QString statusLabel(const QString &s)
{
    if (s == QLatin1String("paid"))
        return QStringLiteral("已支付");
    if (s == QLatin1String("pending"))
        return QStringLiteral("待支付");
    if (s == QLatin1String("expired"))
        return QStringLiteral("已过期");
    return s;
}

// Gives an invalid QDateTime for the empty range, so a caller that may pass one must test isValid
// before comparing. today, month and year begin at local midnight: on 15 May, "month" starts on 1
// May at 00:00 local time. 7d is a rolling window that ends now.
QDateTime rangeStart(const QString &range)
{
    const QDate today = QDate::currentDate();
    if (range == QLatin1String("today"))
        return localStart(today);
    if (range == QLatin1String("7d"))
        return QDateTime::currentDateTimeUtc().addDays(-7);
    if (range == QLatin1String("month"))
        return localStart(QDate(today.year(), today.month(), 1));
    if (range == QLatin1String("year"))
        return localStart(QDate(today.year(), 1, 1));
    return {};
}

HttpResponse ordersList(Ctx &c)
{
    const QString status = queryChoice(
        c, QStringLiteral("status"),
        {QString(), QStringLiteral("paid"), QStringLiteral("pending"), QStringLiteral("expired")});
    const QString provider = queryChoice(c, QStringLiteral("provider"),
                                         {QString(), QStringLiteral("opcpay"), QStringLiteral("wechat"),
                                          QStringLiteral("alipay"), QStringLiteral("xunhupay"),
                                          QStringLiteral("redeem")});
    const QString range = queryChoice(
        c, QStringLiteral("date_range"),
        {QString(), QStringLiteral("today"), QStringLiteral("7d"), QStringLiteral("month"), QStringLiteral("year")});
    const qint64 page = queryInt(c, QStringLiteral("page"), 1, 1, 100000);
    const qint64 size = queryInt(c, QStringLiteral("page_size"), 40, 1, 100);
    const QString q = c.query.value(QStringLiteral("q")).trimmed();
    const QDateTime since = rangeStart(range);

    // Names are collected once so that the loop needs no account search per order. An order whose
    // owner is not found gets an empty name and can be searched by its trade number only.
    QHash<qint64, QString> owners;
    for (const Account &a : c.store.accounts)
        owners.insert(a.id, a.username);

    // The four keys are set up front so that the reply has them even at zero. Any other status
    // would add its own key through counts[o.status].
    QMap<QString, qint64> counts{{QStringLiteral("all"), 0},
                                 {QStringLiteral("paid"), 0},
                                 {QStringLiteral("pending"), 0},
                                 {QStringLiteral("expired"), 0}};
    qint64 paidFen = 0;
    qint64 pendingFen = 0;
    qint64 matched = 0;
    QJsonArray items;
    for (const Order &o : c.store.orders) {
        if (!provider.isEmpty() && o.provider != provider)
            continue;
        if (since.isValid() && o.createdAt < since)
            continue;
        const QString owner = owners.value(o.ownerId);
        if (!q.isEmpty() && !o.outTradeNo.contains(q, Qt::CaseInsensitive) && !owner.contains(q, Qt::CaseInsensitive))
            continue;
        // Counted before the status filter, so the figures of the other states stay visible while
        // one is selected. Provider, date and search text do narrow them.
        counts[QStringLiteral("all")] += 1;
        counts[o.status] += 1;
        if (!status.isEmpty() && o.status != status)
            continue;
        // The sums come after the status filter, so with status "paid" the pending amount is 0.
        // They cover all matches, not just the page, because the page cut comes later.
        if (o.status == QLatin1String("paid"))
            paidFen += o.amountFen;
        else if (o.status == QLatin1String("pending"))
            pendingFen += o.amountFen;
        ++matched;
        // Page 2 with size 40 skips matches 1 to 40 and those from 81 on. The loop still goes on,
        // since matched must reach the full total.
        if (matched <= (page - 1) * size || matched > page * size)
            continue;
        items.append(QJsonObject{
            {QStringLiteral("id"), o.id},
            {QStringLiteral("out_trade_no"), o.outTradeNo},
            {QStringLiteral("order_no_display"), o.outTradeNo},
            {QStringLiteral("status"), o.status},
            {QStringLiteral("status_label"), statusLabel(o.status)},
            {QStringLiteral("amount_fen"), o.amountFen},
            {QStringLiteral("amount_display"), QStringLiteral("¥") + yuan(o.amountFen)},
            {QStringLiteral("plan"), o.plan},
            {QStringLiteral("plan_label"), planLabel(o.plan)},
            {QStringLiteral("provider"), o.provider},
            {QStringLiteral("provider_label"), providerLabel(o.provider)},
            {QStringLiteral("owner_id"), o.ownerId},
            {QStringLiteral("owner_username"), owner},
            {QStringLiteral("created_at"), formatDate(o.createdAt)},
            {QStringLiteral("paid_at"), formatDate(o.paidAt)},
        });
    }

    QJsonObject benchmarks;
    // Provider, search text, status and the chosen range have no effect here. A paid order counts
    // in the period in which it was created, not the one in which it was paid. These three keys
    // give a valid start, so no isValid test is needed.
    for (const QString &key : {QStringLiteral("today"), QStringLiteral("month"), QStringLiteral("year")}) {
        const QDateTime from = rangeStart(key);
        qint64 n = 0;
        qint64 fen = 0;
        for (const Order &o : c.store.orders) {
            if (o.status == QLatin1String("paid") && o.createdAt >= from) {
                ++n;
                fen += o.amountFen;
            }
        }
        benchmarks.insert(key, QJsonObject{{QStringLiteral("count"), n}, {QStringLiteral("amount_yuan"), yuan(fen)}});
    }
    static const QMap<QString, QString> scopes{{QString(), QStringLiteral("全部时间实收")},
                                               {QStringLiteral("today"), QStringLiteral("今日实收")},
                                               {QStringLiteral("7d"), QStringLiteral("近7天实收")},
                                               {QStringLiteral("month"), QStringLiteral("本月实收")},
                                               {QStringLiteral("year"), QStringLiteral("今年实收")}};
    QJsonObject countsJson;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        countsJson.insert(it.key(), it.value());
    // The period label is used just while no provider or search text is set; a status filter does
    // not change it.
    const QJsonObject summary{
        {QStringLiteral("scope_label"),
         provider.isEmpty() && q.isEmpty() ? scopes.value(range) : QStringLiteral("当前筛选实收")},
        {QStringLiteral("amounts_yuan"),
         QJsonObject{{QStringLiteral("paid"), yuan(paidFen)}, {QStringLiteral("pending"), yuan(pendingFen)}}},
        {QStringLiteral("counts"), countsJson},
        {QStringLiteral("benchmarks"), benchmarks},
    };
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("summary"), summary},
                                               {QStringLiteral("items"), items},
                                               {QStringLiteral("total"), matched},
                                               {QStringLiteral("page"), page},
                                               {QStringLiteral("page_size"), size}});
}

// Both checks run before anything is touched, so a refused request leaves the orders as they were.
// data.affected in the reply is the number of orders counted, closed or removed.
HttpResponse ordersCommand(Ctx &c)
{
    const QString action = jsonString(c.json, QStringLiteral("action"), QStringLiteral("action"));
    const QList<qint64> pkList = jsonIntList(c.json, QStringLiteral("pks"), QStringLiteral("pks"));
    // The set drops repeated ids and makes the lookup per order cheap. n counts orders found, not
    // ids sent: pks 5, 5, 9 with only order 5 stored gives 1 for reconcile.
    const QSet<qint64> pks(pkList.begin(), pkList.end());
    static const QStringList actions{QStringLiteral("reconcile_recent"), QStringLiteral("reconcile"),
                                     QStringLiteral("mark_expired"), QStringLiteral("delete_unpaid")};
    if (!actions.contains(action))
        throw RequestError{400, QStringLiteral("未知操作：") + action};
    // reconcile_recent picks its orders by age, so it is the one action that needs no ids.
    if (action != QLatin1String("reconcile_recent") && pks.isEmpty())
        throw RequestError{400, QStringLiteral("请先选择订单")};

    QList<Order> &orders = c.store.orders;
    int n = 0;
    QString msg;
    if (action == QLatin1String("reconcile_recent")) {
        const QDateTime since = QDateTime::currentDateTimeUtc().addDays(-1);
        // The conditional binds more loosely than &&, so 1 is added when both tests hold. The two
        // reconcile actions only count and leave the orders unchanged, hence the fixed 0 in their
        // messages.
        for (const Order &o : orders)
            n += o.status == QLatin1String("pending") && o.createdAt >= since ? 1 : 0;
        msg = QStringLiteral("已对账最近 24 小时内 %1 笔待支付订单，0 笔到账").arg(n);
    } else if (action == QLatin1String("reconcile")) {
        for (const Order &o : orders)
            n += pks.contains(o.id) ? 1 : 0;
        msg = QStringLiteral("已对账 %1 笔，0 笔状态有变化").arg(n);
    } else if (action == QLatin1String("mark_expired")) {
        for (Order &o : orders) {
            // Selected orders that are paid or already expired are neither changed nor counted, so
            // repeating the command affects 0.
            if (pks.contains(o.id) && o.status == QLatin1String("pending")) {
                o.status = QStringLiteral("expired");
                ++n;
            }
        }
        msg = QStringLiteral("已关闭 %1 笔待支付订单").arg(n);
    } else {
        // Unknown actions were refused above, so this branch is delete_unpaid alone. A paid order
        // stays even if its id was sent, and removeIf returns just the number removed.
        n = int(
            orders.removeIf([&](const Order &o) { return pks.contains(o.id) && o.status != QLatin1String("paid"); }));
        msg = QStringLiteral("已清理 %1 笔未付/过期订单（已支付订单不会删除）").arg(n);
    }
    return HttpResponse::ok(msg, {{QStringLiteral("data"), QJsonObject{{QStringLiteral("affected"), n}}}});
}

} // namespace

// The handlers hold no role check of their own; Access::Superadmin here is what limits them, so a
// new route needs it too.
void registerAdminOpsOrderRoutes(Backend &b)
{
    const auto J = ErrorStyle::Json;
    const auto A = Access::Superadmin;
    b.route("GET", QStringLiteral("/api/desktop/orders/list"), A, BodyKind::None, J, ordersList);
    b.route("POST", QStringLiteral("/api/desktop/orders/command"), A, BodyKind::Json, J, ordersCommand);
}

} // namespace devbackend
