/*
 * Reads the billing replies from JSON into value records, names plans and order states for the
 * screen, and picks the preferred payment channel. A catalog keeps one flag per channel;
 * availableProviders turns the flags into an ordered list, and preferredProvider searches that
 * list for the back end's default word. The getters for QML wrap lists and optionals in QVariants,
 * where an invalid QVariant stands for none.
 */
#include "BillingModels.h"

#include "Lenient.h"

#include <QJsonArray>

namespace PaymentProvider {

QString rawValue(Value provider)
{
    // Without a default case a compiler can warn when a new channel has no word here; a value
    // outside the enum gives a null string.
    switch (provider) {
    case Wechat: return QStringLiteral("wechat");
    case Alipay: return QStringLiteral("alipay");
    case Xunhu: return QStringLiteral("xunhu");
    case Opcpay: return QStringLiteral("opcpay");
    }
    return {};
}

// Hands allCases and rawValue to the lookup instead of keeping a second table of words, so a new
// channel must be added to both.
std::optional<Value> fromRaw(const QString &raw) { return valueForRaw<Value>(allCases(), rawValue, raw); }

QList<Value> allCases() { return {Wechat, Alipay, Xunhu, Opcpay}; }

} // namespace PaymentProvider

namespace {

template<typename T> QVariantList toVariantList(const QList<T> &list)
{
    QVariantList out;
    out.reserve(list.size());
    for (const T &item : list)
        out.append(QVariant::fromValue(item));
    return out;
}

} // namespace

QString SubscriptionStatus::planCaption(const QString &plan, const QString &whenEmpty)
{
    // The match is exact, unlike the one in statusLabel: "Monthly" is not a known plan and comes
    // back as it is.
    if (plan == u"monthly")
        return QStringLiteral("月卡订阅");
    if (plan == u"quarterly")
        return QStringLiteral("季卡订阅");
    if (plan == u"yearly")
        return QStringLiteral("年卡订阅");
    if (plan.isEmpty())
        return whenEmpty;
    return plan;
}

SubscriptionStatus SubscriptionStatus::unknown()
{
    SubscriptionStatus s;
    // A non-empty word, so planCaption returns "-" rather than the screen's text for an empty
    // plan.
    s.plan = QStringLiteral("-");
    return s;
}

SubscriptionStatus SubscriptionStatus::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "SubscriptionStatus");
    SubscriptionStatus s;
    s.active = boolFromYesOrY(o, u"active");
    s.onTrial = boolFromYesOrY(o, u"on_trial");
    s.plan = scalarText(o, u"plan");
    s.expiresAt = scalarText(o, u"expires_at");
    s.daysLeft = intFromRealText(o, u"days_left");
    return s;
}

BillingPlan BillingPlan::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "BillingPlan");
    BillingPlan p;
    p.plan = scalarText(o, u"plan");
    p.label = scalarText(o, u"label");
    p.priceFen = intFromRealText(o, u"price_fen");
    p.days = intFromRealText(o, u"days");
    p.tag = scalarText(o, u"tag");
    return p;
}

size_t qHash(const BillingPlan &p, size_t seed) noexcept
{
    return qHashMulti(seed, p.plan, p.label, p.priceFen, p.days, p.tag);
}

ShopInfo ShopInfo::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "ShopInfo");
    ShopInfo s;
    s.enabled = boolFromYesOrY(o, u"enabled");
    s.url = scalarText(o, u"url");
    s.label = scalarText(o, u"label");
    s.note = scalarText(o, u"note");
    return s;
}

QList<PaymentProvider::Value> BillingCatalog::availableProviders() const
{
    // The order matters: preferredProvider falls back to the first entry.
    QList<PaymentProvider::Value> list;
    if (wechatConfigured)
        list.append(PaymentProvider::Wechat);
    if (alipayConfigured)
        list.append(PaymentProvider::Alipay);
    if (xunhuConfigured)
        list.append(PaymentProvider::Xunhu);
    if (opcpayConfigured)
        list.append(PaymentProvider::Opcpay);
    return list;
}

std::optional<PaymentProvider::Value> BillingCatalog::preferredProvider() const
{
    const QList<PaymentProvider::Value> available = availableProviders();
    for (PaymentProvider::Value p : available) {
        // Only configured channels are compared: with wechat and xunhu configured, a default of
        // "xunhu" is chosen, while "alipay" matches nothing and the result is wechat.
        if (PaymentProvider::rawValue(p) == defaultProvider)
            return p;
    }
    if (!available.isEmpty())
        return available.first();
    return std::nullopt;
}

QVariantList BillingCatalog::plansForQml() const { return toVariantList(plans); }

QVariant BillingCatalog::opcpayRenewableForQml() const
{
    // Three states reach QML: true, false, and an invalid QVariant when the reply held no boolean.
    return opcpayRenewable ? QVariant(*opcpayRenewable) : QVariant();
}

QVariantList BillingCatalog::availableProvidersForQml() const { return toVariantList(availableProviders()); }

QVariant BillingCatalog::preferredProviderForQml() const
{
    const auto p = preferredProvider();
    // Wechat has the enum value 0, which JavaScript treats as false, so QML has to test for
    // undefined rather than for truth.
    return p ? QVariant::fromValue(*p) : QVariant();
}

BillingCatalog BillingCatalog::empty()
{
    BillingCatalog c;
    // Names a default without configuring any channel, so preferredProvider still returns none.
    c.defaultProvider = QStringLiteral("alipay");
    return c;
}

BillingCatalog BillingCatalog::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "BillingCatalog");
    BillingCatalog c;
    c.plans = readRecords<BillingPlan>(objectListOrEmpty(o, u"plans"));
    c.wechatConfigured = boolFromYesOrY(o, u"wechat_configured");
    c.alipayConfigured = boolFromYesOrY(o, u"alipay_configured");
    c.xunhuConfigured = boolFromYesOrY(o, u"xunhupay_configured");
    c.opcpayConfigured = boolFromYesOrY(o, u"opcpay_configured");
    const QJsonValue renewable = o.value(u"opcpay_renewable");
    // Anything but a JSON boolean leaves the optional empty, which keeps "not told" distinct from
    // false.
    if (renewable.isBool())
        c.opcpayRenewable = renewable.toBool();
    c.defaultProvider = scalarText(o, u"default_provider");
    const QJsonValue shop = o.value(u"shop");
    // A missing or null shop gives the empty, disabled one and never reaches the requireObject
    // check in ShopInfo::fromJson.
    c.shop = shop.isObject() ? ShopInfo::fromJson(shop) : ShopInfo::empty();
    return c;
}

QString BillingOrder::statusLabel() const
{
    // Lower-cased for the match only: "PAID" becomes "已支付", while an unknown word returns with its
    // own case.
    const QString lower = status.toLower();
    if (lower == u"paid")
        return QStringLiteral("已支付");
    if (lower == u"pending")
        return QStringLiteral("待支付");
    if (lower == u"created")
        return QStringLiteral("已创建");
    if (lower == u"failed")
        return QStringLiteral("失败");
    if (lower == u"cancelled" || lower == u"canceled")
        return QStringLiteral("已取消");
    // The back end closes every order left unpaid with this status.
    if (lower == u"expired")
        return QStringLiteral("已过期");
    return status;
}

BillingOrder BillingOrder::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "BillingOrder");
    BillingOrder b;
    b.outTradeNo = scalarText(o, u"out_trade_no");
    b.plan = scalarText(o, u"plan");
    b.amountFen = intFromRealText(o, u"amount_fen");
    b.status = scalarText(o, u"status");
    b.createdAt = scalarText(o, u"created_at");
    b.paidAt = scalarText(o, u"paid_at");
    return b;
}

size_t qHash(const BillingOrder &b, size_t seed) noexcept
{
    // A field added to BillingOrder joins the defaulted operator== by itself, but joins the hash
    // only when listed here.
    return qHashMulti(seed, b.outTradeNo, b.plan, b.amountFen, b.status, b.createdAt, b.paidAt);
}

QVariantList OrdersEnvelope::ordersForQml() const { return toVariantList(orders); }

OrdersEnvelope OrdersEnvelope::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "OrdersEnvelope");
    return OrdersEnvelope{readRecords<BillingOrder>(objectListOrEmpty(o, u"orders"))};
}
