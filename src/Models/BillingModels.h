#pragma once

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// A payment channel; the raw value is the back end's word.
namespace PaymentProvider {
Q_NAMESPACE
QML_ELEMENT
enum Value { Wechat, Alipay, Xunhu, Opcpay };
Q_ENUM_NS(Value)

[[nodiscard]] QString rawValue(Value provider);
[[nodiscard]] std::optional<Value> fromRaw(const QString &raw);
[[nodiscard]] QList<Value> allCases();
} // namespace PaymentProvider

/// The tenant's subscription.
struct SubscriptionStatus {
    Q_GADGET
    QML_VALUE_TYPE(subscriptionStatus)
    Q_PROPERTY(bool active MEMBER active CONSTANT)
    Q_PROPERTY(bool onTrial MEMBER onTrial CONSTANT)
    Q_PROPERTY(QString plan MEMBER plan CONSTANT)
    Q_PROPERTY(QString expiresAt MEMBER expiresAt CONSTANT)
    Q_PROPERTY(qint64 daysLeft MEMBER daysLeft CONSTANT)
    /// As text for the screen: a JavaScript number rounds values beyond 2^53.
    Q_PROPERTY(QString daysLeftText READ daysLeftText CONSTANT)

public:
    bool active = false;
    bool onTrial = false;
    QString plan; ///< "monthly", "quarterly", "yearly" or another word
    QString expiresAt;
    qint64 daysLeft = 0;

    [[nodiscard]] QString daysLeftText() const { return QString::number(daysLeft); }
    /// A plan word as the screens name it: the three known plans by their caption, another word as it is,
    /// and no word as `whenEmpty` (each screen has its own).
    [[nodiscard]] static QString planCaption(const QString &plan, const QString &whenEmpty);

    /// The value before the first load (plan "-").
    [[nodiscard]] static SubscriptionStatus unknown();
    [[nodiscard]] static SubscriptionStatus fromJson(const QJsonValue &value);
    friend bool operator==(const SubscriptionStatus &, const SubscriptionStatus &) = default;
};

/// One plan of the catalog; amounts in fen.
struct BillingPlan {
    Q_GADGET
    QML_VALUE_TYPE(billingPlan)
    Q_PROPERTY(QString plan MEMBER plan CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(qint64 priceFen MEMBER priceFen CONSTANT)
    Q_PROPERTY(qint64 days MEMBER days CONSTANT)
    Q_PROPERTY(QString tag MEMBER tag CONSTANT)

public:
    QString plan;
    QString label;
    qint64 priceFen = 0;
    qint64 days = 0;
    QString tag;

    [[nodiscard]] static BillingPlan fromJson(const QJsonValue &value);
    friend bool operator==(const BillingPlan &, const BillingPlan &) = default;
};
[[nodiscard]] size_t qHash(const BillingPlan &plan, size_t seed = 0) noexcept;

/// The outside shop link of the catalog.
struct ShopInfo {
    Q_GADGET
    QML_VALUE_TYPE(shopInfo)
    Q_PROPERTY(bool enabled MEMBER enabled CONSTANT)
    Q_PROPERTY(QString url MEMBER url CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString note MEMBER note CONSTANT)

public:
    bool enabled = false;
    QString url;
    QString label;
    QString note;

    [[nodiscard]] static ShopInfo empty() { return {}; }
    [[nodiscard]] static ShopInfo fromJson(const QJsonValue &value);
    friend bool operator==(const ShopInfo &, const ShopInfo &) = default;
};

/// The plans, the configured payment channels and the shop link.
struct BillingCatalog {
    Q_GADGET
    QML_VALUE_TYPE(billingCatalog)
    Q_PROPERTY(QVariantList plans READ plansForQml CONSTANT)
    Q_PROPERTY(bool wechatConfigured MEMBER wechatConfigured CONSTANT)
    Q_PROPERTY(bool alipayConfigured MEMBER alipayConfigured CONSTANT)
    Q_PROPERTY(bool xunhuConfigured MEMBER xunhuConfigured CONSTANT)
    Q_PROPERTY(bool opcpayConfigured MEMBER opcpayConfigured CONSTANT)
    Q_PROPERTY(QVariant opcpayRenewable READ opcpayRenewableForQml CONSTANT)
    Q_PROPERTY(QString defaultProvider MEMBER defaultProvider CONSTANT)
    Q_PROPERTY(ShopInfo shop MEMBER shop CONSTANT)
    Q_PROPERTY(QVariantList availableProviders READ availableProvidersForQml CONSTANT)
    Q_PROPERTY(QVariant preferredProvider READ preferredProviderForQml CONSTANT)

public:
    QList<BillingPlan> plans;
    bool wechatConfigured = false;
    bool alipayConfigured = false;
    bool xunhuConfigured = false; ///< from "xunhupay_configured"
    bool opcpayConfigured = false;
    std::optional<bool> opcpayRenewable; ///< a JSON boolean only
    QString defaultProvider;             ///< raw value of the channel the back end prefers
    ShopInfo shop;

    /// The configured channels in the fixed order wechat, alipay, xunhu, opcpay.
    [[nodiscard]] QList<PaymentProvider::Value> availableProviders() const;
    /// The available channel named by defaultProvider, else the first available, else none.
    [[nodiscard]] std::optional<PaymentProvider::Value> preferredProvider() const;

    [[nodiscard]] QVariantList plansForQml() const;
    [[nodiscard]] QVariant opcpayRenewableForQml() const;
    [[nodiscard]] QVariantList availableProvidersForQml() const;
    [[nodiscard]] QVariant preferredProviderForQml() const;

    /// The value before the first load (default provider "alipay").
    [[nodiscard]] static BillingCatalog empty();
    [[nodiscard]] static BillingCatalog fromJson(const QJsonValue &value);
    friend bool operator==(const BillingCatalog &, const BillingCatalog &) = default;
};

/// One subscription order; amounts in fen.
struct BillingOrder {
    Q_GADGET
    QML_VALUE_TYPE(billingOrder)
    Q_PROPERTY(QString outTradeNo MEMBER outTradeNo CONSTANT)
    Q_PROPERTY(QString plan MEMBER plan CONSTANT)
    Q_PROPERTY(qint64 amountFen MEMBER amountFen CONSTANT)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(QString createdAt MEMBER createdAt CONSTANT)
    Q_PROPERTY(QString paidAt MEMBER paidAt CONSTANT)
    Q_PROPERTY(QString statusLabel READ statusLabel CONSTANT)

public:
    QString outTradeNo;
    QString plan;
    qint64 amountFen = 0;
    QString status;
    QString createdAt;
    QString paidAt;

    /// "已支付", "待支付", … or the status word as sent.
    [[nodiscard]] QString statusLabel() const;

    [[nodiscard]] static BillingOrder fromJson(const QJsonValue &value);
    friend bool operator==(const BillingOrder &, const BillingOrder &) = default;
};
[[nodiscard]] size_t qHash(const BillingOrder &order, size_t seed = 0) noexcept;

/// The reply of the order list.
struct OrdersEnvelope {
    Q_GADGET
    QML_VALUE_TYPE(ordersEnvelope)
    Q_PROPERTY(QVariantList orders READ ordersForQml CONSTANT)

public:
    QList<BillingOrder> orders;

    [[nodiscard]] QVariantList ordersForQml() const;

    [[nodiscard]] static OrdersEnvelope fromJson(const QJsonValue &value);
    friend bool operator==(const OrdersEnvelope &, const OrdersEnvelope &) = default;
};
