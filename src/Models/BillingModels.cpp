#include "BillingModels.h"

#include "Lenient.h"

#include <QJsonArray>

namespace PaymentProvider {

QString rawValue(Value provider)
{
    switch (provider) {
    case Wechat: return QStringLiteral("wechat");
    case Alipay: return QStringLiteral("alipay");
    case Xunhu: return QStringLiteral("xunhu");
    case Opcpay: return QStringLiteral("opcpay");
    }
    return {};
}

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
    s.plan = QStringLiteral("-");
    return s;
}

SubscriptionStatus SubscriptionStatus::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "SubscriptionStatus");
    SubscriptionStatus s;
    s.active = lenientBool(o, u"active");
    s.onTrial = lenientBool(o, u"on_trial");
    s.plan = lenientString(o, u"plan");
    s.expiresAt = lenientString(o, u"expires_at");
    s.daysLeft = lenientInt(o, u"days_left");
    return s;
}

BillingPlan BillingPlan::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "BillingPlan");
    BillingPlan p;
    p.plan = lenientString(o, u"plan");
    p.label = lenientString(o, u"label");
    p.priceFen = lenientInt(o, u"price_fen");
    p.days = lenientInt(o, u"days");
    p.tag = lenientString(o, u"tag");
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
    s.enabled = lenientBool(o, u"enabled");
    s.url = lenientString(o, u"url");
    s.label = lenientString(o, u"label");
    s.note = lenientString(o, u"note");
    return s;
}

QList<PaymentProvider::Value> BillingCatalog::availableProviders() const
{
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
    return opcpayRenewable ? QVariant(*opcpayRenewable) : QVariant();
}

QVariantList BillingCatalog::availableProvidersForQml() const { return toVariantList(availableProviders()); }

QVariant BillingCatalog::preferredProviderForQml() const
{
    const auto p = preferredProvider();
    return p ? QVariant::fromValue(*p) : QVariant();
}

BillingCatalog BillingCatalog::empty()
{
    BillingCatalog c;
    c.defaultProvider = QStringLiteral("alipay");
    return c;
}

BillingCatalog BillingCatalog::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "BillingCatalog");
    BillingCatalog c;
    c.plans = wholeListOrEmpty<BillingPlan>(o.value(u"plans"));
    c.wechatConfigured = lenientBool(o, u"wechat_configured");
    c.alipayConfigured = lenientBool(o, u"alipay_configured");
    c.xunhuConfigured = lenientBool(o, u"xunhupay_configured");
    c.opcpayConfigured = lenientBool(o, u"opcpay_configured");
    const QJsonValue renewable = o.value(u"opcpay_renewable");
    if (renewable.isBool())
        c.opcpayRenewable = renewable.toBool();
    c.defaultProvider = lenientString(o, u"default_provider");
    const QJsonValue shop = o.value(u"shop");
    c.shop = shop.isObject() ? ShopInfo::fromJson(shop) : ShopInfo::empty();
    return c;
}

QString BillingOrder::statusLabel() const
{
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
    b.outTradeNo = lenientString(o, u"out_trade_no");
    b.plan = lenientString(o, u"plan");
    b.amountFen = lenientInt(o, u"amount_fen");
    b.status = lenientString(o, u"status");
    b.createdAt = lenientString(o, u"created_at");
    b.paidAt = lenientString(o, u"paid_at");
    return b;
}

size_t qHash(const BillingOrder &b, size_t seed) noexcept
{
    return qHashMulti(seed, b.outTradeNo, b.plan, b.amountFen, b.status, b.createdAt, b.paidAt);
}

QVariantList OrdersEnvelope::ordersForQml() const { return toVariantList(orders); }

OrdersEnvelope OrdersEnvelope::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "OrdersEnvelope");
    return OrdersEnvelope{wholeListOrEmpty<BillingOrder>(o.value(u"orders"))};
}
