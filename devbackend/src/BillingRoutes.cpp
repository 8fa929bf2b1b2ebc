// The tenant's subscription: status, plans and channels, orders, checkout, redemption, and a mock payment
// page that stands in for the payment providers.

#include "Backend.h"
#include "Pages.h"
#include "Routes.h"

#include <QJsonArray>

namespace devbackend {

// Whether a subscription is active is worked out from its expiry at the time of the call. With an
// unset or past expiry, on_trial is false and days_left is 0, while plan and expires_at still show
// what the account holds.
QJsonObject subscriptionJson(const Account &t)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const bool active = t.subExpiresAt.isValid() && t.subExpiresAt > now;
    // Days left are rounded up by adding 86399 before dividing by 86400. One second left gives
    // 86400 / 86400 = 1 day, and 86401 seconds give 172800 / 86400 = 2 days.
    const qint64 secs = active ? now.secsTo(t.subExpiresAt) : 0;
    return QJsonObject{
        {QStringLiteral("active"), active},
        {QStringLiteral("on_trial"), active && t.onTrial},
        {QStringLiteral("plan"), t.plan},
        {QStringLiteral("expires_at"), formatDate(t.subExpiresAt)},
        {QStringLiteral("days_left"), active ? (secs + 86399) / 86400 : 0},
    };
}

namespace {

// An unset date becomes JSON null, so an unpaid order has a null paid_at rather than formatted
// text.
QJsonValue dateOrNull(const QDateTime &d)
{
    return d.isValid() ? QJsonValue(formatDate(d)) : QJsonValue(QJsonValue::Null);
}

// The result points into the store's plan list, so it holds good only while that list is
// unchanged. The key must match exactly, case included, and callers must handle nullptr.
const Plan *findPlan(const Store &s, const QString &key)
{
    for (const Plan &p : s.plans) {
        if (p.key == key)
            return &p;
    }
    return nullptr;
}

// The console names the Xunhu channel "xunhu"; the back end's own word is "xunhupay".
QString providerWord(const QString &raw) { return raw == QLatin1String("xunhu") ? QStringLiteral("xunhupay") : raw; }

// Expects a word that has already been through providerWord; a raw "xunhu" would be refused. The
// *_configured flags in plans name the same four channels, so change the two together.
bool providerConfigured(const QString &word)
{
    return word == QLatin1String("wechat") || word == QLatin1String("alipay") || word == QLatin1String("xunhupay")
           || word == QLatin1String("opcpay");
}

// The number is "VT", 14 digits of UTC time and 8 upper-case hex digits from 4 random bytes, 24
// characters in all. The random tail tells apart orders made within the same second.
QString newTradeNo()
{
    return QStringLiteral("VT") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"))
           + QString::fromLatin1(randomHex(4)).toUpper();
}

// Prices go out in fen, the unit the store keeps. The provider flags are constants rather than
// lookups, so they have to agree with what createOrder accepts through providerConfigured.
HttpResponse plans(Ctx &c)
{
    QJsonArray list;
    for (const Plan &p : c.store.plans)
        list.append(QJsonObject{{QStringLiteral("plan"), p.key},
                                {QStringLiteral("label"), p.label},
                                {QStringLiteral("price_fen"), p.priceFen},
                                {QStringLiteral("days"), p.days},
                                {QStringLiteral("tag"), p.tag}});
    return HttpResponse::json(200, QJsonObject{
                                       {QStringLiteral("plans"), list},
                                       {QStringLiteral("wechat_configured"), true},
                                       {QStringLiteral("alipay_configured"), true},
                                       {QStringLiteral("xunhupay_configured"), true},
                                       {QStringLiteral("opcpay_configured"), true},
                                       {QStringLiteral("opcpay_renewable"), false},
                                       {QStringLiteral("default_provider"), QStringLiteral("alipay")},
                                       {QStringLiteral("shop"),
                                        QJsonObject{{QStringLiteral("enabled"), true},
                                                    {QStringLiteral("url"), c.store.origin + QStringLiteral("/shop")},
                                                    {QStringLiteral("label"), QStringLiteral("卡密商城")},
                                                    {QStringLiteral("note"), QStringLiteral("也可在商城购买兑换码")}}},
                                   });
}

// New orders are prepended by createOrder and redeem, so walking from the front lists the latest
// ones first without sorting.
HttpResponse tenantOrders(Ctx &c)
{
    const qint64 owner = c.tenant().id;
    QJsonArray list;
    for (const Order &o : c.store.orders) {
        if (o.ownerId != owner)
            continue;
        list.append(QJsonObject{{QStringLiteral("out_trade_no"), o.outTradeNo},
                                {QStringLiteral("plan"), o.plan},
                                {QStringLiteral("amount_fen"), o.amountFen},
                                {QStringLiteral("status"), o.status},
                                {QStringLiteral("provider"), o.provider},
                                {QStringLiteral("created_at"), formatDate(o.createdAt)},
                                {QStringLiteral("paid_at"), dateOrNull(o.paidAt)}});
        // Other owners' orders were skipped above, so the cap of 50 counts this tenant's rows
        // alone.
        if (list.size() >= 50)
            break;
    }
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("orders"), list}});
}

// Every check comes before an id is taken or anything is stored, so a refused request leaves no
// trace. The provider is translated by providerWord first, and the order keeps the translated
// word.
HttpResponse createOrder(Ctx &c)
{
    const QString planKey = jsonString(c.json, QStringLiteral("plan"), QStringLiteral("plan"));
    const QString provider = providerWord(jsonString(c.json, QStringLiteral("provider"), QStringLiteral("provider")));
    const Plan *plan = findPlan(c.store, planKey);
    if (!plan)
        throw RequestError{400, QStringLiteral("套餐不存在")};
    if (provider.isEmpty())
        throw RequestError{400, QStringLiteral("请选择支付方式")};
    if (!providerConfigured(provider))
        throw RequestError{400, QStringLiteral("该支付通道未配置")};

    // The price is copied into the order, so a later change to the plan does not alter the amount.
    // The number of days is not copied: mockPay looks the plan up again by its key.
    Order o;
    o.id = c.store.nextOrderId++;
    o.outTradeNo = newTradeNo();
    o.ownerId = c.tenant().id;
    o.plan = plan->key;
    o.amountFen = plan->priceFen;
    o.provider = provider;
    o.status = QStringLiteral("pending");
    o.createdAt = QDateTime::currentDateTimeUtc();
    // Prepending keeps the newest order first, which tenantOrders relies on. The local copy is
    // still used to build the reply.
    c.store.orders.prepend(o);

    QJsonObject extra{{QStringLiteral("out_trade_no"), o.outTradeNo}, {QStringLiteral("amount_fen"), o.amountFen}};
    // WeChat Pay answers with a payment-app link for a QR code; the others with a web payment page.
    const QString payPage = c.store.origin + QStringLiteral("/pay/mock/%1?no=%2").arg(o.id).arg(o.outTradeNo);
    if (provider == QLatin1String("wechat"))
        extra.insert(QStringLiteral("code_url"), QStringLiteral("weixin://wxpay/bizpayurl?pr=") + o.outTradeNo);
    else
        extra.insert(QStringLiteral("pay_url"), payPage);
    return HttpResponse::ok(QStringLiteral("订单已创建"), extra);
}

// A blank code is a 400 error, but an unknown or used one is answered with status 200 and ok set
// to false, so the client must look at ok and not only at the status. A successful code is marked
// as used, extends the subscription and leaves a paid order.
HttpResponse redeem(Ctx &c)
{
    const QString code = jsonString(c.json, QStringLiteral("code"), QStringLiteral("code")).trimmed();
    if (code.isEmpty())
        throw RequestError{400, QStringLiteral("请输入兑换码")};
    const auto refuse = [](const QString &msg) {
        return HttpResponse::json(200, QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("msg"), msg}});
    };
    // Codes are compared without regard to case, after trimming. The first match settles the
    // outcome, so a used code ends the search with its own message.
    for (RedemptionCode &r : c.store.redemptionCodes) {
        if (r.code.compare(code, Qt::CaseInsensitive) != 0)
            continue;
        if (r.used)
            return refuse(QStringLiteral("兑换码已被使用"));
        Account &t = c.tenant();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The mark makes any later attempt with this code stop at the check above. Time and
        // account are recorded with it.
        r.used = true;
        r.usedAt = now;
        r.usedBy = t.id;
        // This has to come before the reply is built: t refers to the account itself, and
        // expires_at is read from it afterwards. A "custom" code passes an empty plan key along
        // with its days.
        c.store.extendSubscription(t, r.days, r.plan == QLatin1String("custom") ? QString() : r.plan);
        // The redemption is recorded as an order that is already paid, with both times equal, so
        // it shows up in tenantOrders next to bought ones. Its amount stays at the type's default
        // because no price is involved.
        Order o;
        o.id = c.store.nextOrderId++;
        o.outTradeNo = newTradeNo();
        o.ownerId = t.id;
        o.plan = r.plan;
        o.provider = QStringLiteral("redeem");
        o.status = QStringLiteral("paid");
        o.createdAt = now;
        o.paidAt = now;
        c.store.orders.prepend(o);
        return HttpResponse::json(
            200, QJsonObject{{QStringLiteral("ok"), true},
                             {QStringLiteral("msg"), QStringLiteral("兑换成功，订阅已延长 %1 天").arg(r.days)},
                             {QStringLiteral("days_added"), r.days},
                             {QStringLiteral("expires_at"), formatDate(t.subExpiresAt)}});
    }
    return refuse(QStringLiteral("兑换码无效"));
}

// The payment pages need no session, so the id in the path and the trade number must both belong
// to the same order. Either one being wrong gives the same 404. The reference leads into the
// store, which lets mockPay change the order.
Order &mockOrder(Ctx &c, const QString &no)
{
    for (Order &o : c.store.orders) {
        if (o.id == c.id() && o.outTradeNo == no)
            return o;
    }
    throw RequestError{404, QStringLiteral("订单不存在")};
}

// Viewing the page changes nothing. Its form has no action, so it posts back to the same path,
// which keeps the id, and the hidden field carries the trade number to mockPay.
HttpResponse mockPayPage(Ctx &c)
{
    const Order &o = mockOrder(c, c.query.value(QStringLiteral("no")));
    // The amount is turned from fen into yuan with two decimals: 1990 fen is shown as 19.90.
    const QString body = QStringLiteral("<h1>模拟支付</h1><p>订单 <code>%1</code>，金额 ¥%2，状态 %3</p>"
                                        "<form method=\"post\"><input type=\"hidden\" name=\"no\" value=\"%1\">"
                                        "<button>确认支付</button></form>")
                             .arg(htmlEscape(o.outTradeNo), QString::asprintf("%.2f", double(o.amountFen) / 100.0),
                                  o.status);
    return HttpResponse::html(200,
                              QStringLiteral("<!doctype html><meta charset=\"utf-8\"><title>模拟支付</title>") + body);
}

// The trade number comes from the form here, not from the query as in mockPayPage. An expired
// order is refused.
HttpResponse mockPay(Ctx &c)
{
    Order &o = mockOrder(c, c.form.value(QStringLiteral("no")));
    if (o.status == QLatin1String("expired"))
        throw RequestError{400, QStringLiteral("订单已过期")};
    // Only an order that is not yet paid extends the subscription. Posting the form twice shows
    // the success page again but adds no further days.
    if (o.status != QLatin1String("paid")) {
        o.status = QStringLiteral("paid");
        o.paidAt = QDateTime::currentDateTimeUtc();
        const Plan *plan = findPlan(c.store, o.plan);
        // Account and plan are looked up now, not when the order was made. If either is gone, the
        // order stays paid and nothing is extended.
        if (Account *t = c.store.account(o.ownerId); t && plan)
            c.store.extendSubscription(*t, plan->days, plan->key);
    }
    return HttpResponse::html(200, QStringLiteral("<!doctype html><meta charset=\"utf-8\"><title>支付成功</title>"
                                                  "<h1>支付成功</h1><p>请返回应用下拉刷新。</p>"));
}

} // namespace

// Handlers that read c.tenant() or c.session must be registered with Access::Session. The public
// ones below use neither.
void registerBillingRoutes(Backend &b)
{
    b.route("GET", QStringLiteral("/api/billing/status"), Access::Session, BodyKind::None, ErrorStyle::Json,
            [](Ctx &c) { return HttpResponse::json(200, subscriptionJson(c.tenant())); });
    b.route("GET", QStringLiteral("/api/billing/plans"), Access::Session, BodyKind::None, ErrorStyle::Json, plans);
    b.route("GET", QStringLiteral("/api/billing/orders"), Access::Session, BodyKind::None, ErrorStyle::Json,
            tenantOrders);
    b.route("POST", QStringLiteral("/api/billing/create_order"), Access::Session, BodyKind::Json, ErrorStyle::Json,
            createOrder);
    b.route("POST", QStringLiteral("/api/billing/redeem"), Access::Session, BodyKind::Json, ErrorStyle::Json, redeem);
    b.route("GET", QStringLiteral("/admin/billing_center"), Access::Session, BodyKind::None, ErrorStyle::Html,
            [](Ctx &c) {
                // The rows are built as raw HTML, so the label has to be escaped here; adminPage
                // receives finished markup.
                QString rows;
                for (const Plan &p : c.store.plans)
                    rows += QStringLiteral("<li>%1 · ¥%2 · %3 天</li>")
                                .arg(htmlEscape(p.label), QString::asprintf("%.2f", double(p.priceFen) / 100.0))
                                .arg(p.days);
                return HttpResponse::html(200, adminPage(QStringLiteral("续费中心"), c.session->csrf,
                                                         QStringLiteral("<ul>%1</ul>").arg(rows)));
            });
    // Stand-ins for the payment provider's page and the shop: outside the session, like the real ones.
    b.route("GET", QStringLiteral("/pay/mock/{id}"), Access::Public, BodyKind::None, ErrorStyle::Html, mockPayPage);
    // The form of mockPayPage sends the trade number alone, without the csrf_token field that the
    // admin forms carry.
    b.route("POST", QStringLiteral("/pay/mock/{id}"), Access::Public, BodyKind::Form, ErrorStyle::Html, mockPay, false);
    b.route("GET", QStringLiteral("/shop"), Access::Public, BodyKind::None, ErrorStyle::Html, [](Ctx &) {
        return HttpResponse::html(200,
                                  QStringLiteral("<!doctype html><meta charset=\"utf-8\"><title>卡密商城</title>"
                                                 "<h1>卡密商城（演示）</h1><p>兑换码由超级管理员在运维中心生成。</p>"));
    });
}

} // namespace devbackend
