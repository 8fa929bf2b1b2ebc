#include "BillingViewModel.h"

#include "APIClient.h"
#include "APIError.h"
#include "Formatters.h"
#include "Lenient.h"
#include "LinkOpener.h"
#include "Outcome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

namespace {

const QString StatusPath = QStringLiteral("/api/billing/status");
const QString PlansPath = QStringLiteral("/api/billing/plans");
const QString OrdersPath = QStringLiteral("/api/billing/orders");
const QString CreateOrderPath = QStringLiteral("/api/billing/create_order");
const QString RedeemPath = QStringLiteral("/api/billing/redeem");

/// A reply body as an object; anything else (not JSON, a list, a page) reads as the empty object.
QJsonObject replyObject(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError && doc.isObject() ? doc.object() : QJsonObject();
}

/// The value of the first key that holds a JSON string, even an empty one.
std::optional<QString> firstString(const QJsonObject &o, std::initializer_list<const char16_t *> keys)
{
    for (const char16_t *key : keys) {
        const QJsonValue v = o.value(QStringView(key));
        if (v.isString())
            return v.toString();
    }
    return std::nullopt;
}

/// The payment link of an order reply: the first of the keys whose string is not blank, trimmed. An empty
/// "code_url" beside a "pay_url" must not turn a created order into a failure.
QString paymentLink(const QJsonObject &o)
{
    for (const char16_t *key : {u"code_url", u"pay_url", u"url"}) {
        const QJsonValue v = o.value(QStringView(key));
        if (!v.isString())
            continue;
        QString link = trimmedWhitespace(v.toString());
        if (!link.isEmpty())
            return link;
    }
    return {};
}

QString serverMessage(const QJsonObject &o)
{
    return firstString(o, {u"msg", u"message", u"detail"}).value_or(QString());
}

// Coroutines below build no QStringLiteral themselves (g++ 12 rejects one in a coroutine body).
QString text(const char16_t *literal) { return QString::fromUtf16(literal); }

/// What a failed write says: nothing when it was cancelled, else its text or the fallback.
QString failureText(const std::exception_ptr &error, const char16_t *fallback)
{
    return APIError::isCancellation(error) ? QString() : describeError(error, text(fallback));
}

QJsonObject orderBody(const QString &plan, const QString &provider)
{
    return QJsonObject{{QStringLiteral("plan"), plan}, {QStringLiteral("provider"), provider}};
}

QByteArray postMethod() { return QByteArrayLiteral("POST"); }

QJsonObject redeemBody(const QString &code) { return QJsonObject{{QStringLiteral("code"), code}}; }

/// An empty text is a call that ended early (cancelled, or refused while another ran): it shows nothing.
void showToast(const QString &text, ToastStyle::Value style)
{
    if (!text.isEmpty())
        ToastCenter::shared()->show(text, style);
}

} // namespace

BillingViewModel::BillingViewModel(QObject *parent)
    : LoadableViewModel(parent)
    , m_plans(new BillingPlanListModel(this))
    , m_orders(new BillingOrderListModel(this))
{
    connect(&m_gate, &WriteGate::changed, this, [this] {
        const bool submitting = m_gate.anyRunning();
        if (submitting == m_isSubmitting)
            return;
        m_isSubmitting = submitting;
        Q_EMIT isSubmittingChanged();
    });
}

BillingViewModel::~BillingViewModel() = default;

QString BillingViewModel::planLabel(const QString &plan)
{
    return SubscriptionStatus::planCaption(plan, QStringLiteral("授权状态"));
}

QString BillingViewModel::providerLabel(PaymentProvider::Value provider)
{
    switch (provider) {
    case PaymentProvider::Wechat: return QStringLiteral("微信支付");
    case PaymentProvider::Alipay: return QStringLiteral("支付宝");
    case PaymentProvider::Xunhu: return QStringLiteral("虎皮椒扫码");
    case PaymentProvider::Opcpay: return QStringLiteral("在线支付");
    }
    return {};
}

QString BillingViewModel::providerIcon(PaymentProvider::Value provider)
{
    switch (provider) {
    case PaymentProvider::Wechat: return QStringLiteral("message.fill");
    case PaymentProvider::Alipay: return QStringLiteral("a.circle.fill");
    case PaymentProvider::Xunhu: return QStringLiteral("qrcode");
    case PaymentProvider::Opcpay: return QStringLiteral("creditcard.fill");
    }
    return {};
}

QString BillingViewModel::scanHeadline(const QString &payload)
{
    // The scheme names the app that reads the code; anything else may be read by either.
    const QString lower = payload.toLower();
    if (lower.startsWith(u"weixin:"))
        return QStringLiteral("请使用微信 App 扫码支付");
    if (lower.startsWith(u"alipays:") || lower.startsWith(u"alipayqr:"))
        return QStringLiteral("请使用支付宝 App 扫码支付");
    return QStringLiteral("请使用支付宝或微信扫码完成支付");
}

QString BillingViewModel::statusCaption() const
{
    return m_status.onTrial ? QStringLiteral("试用授权") : planLabel(m_status.plan);
}

QString BillingViewModel::expiryText() const { return DateFormatterHelper::dateTime(m_status.expiresAt); }

QVariantList BillingViewModel::providerChips() const
{
    QVariantList chips;
    const QList<PaymentProvider::Value> providers = m_catalog.availableProviders();
    for (PaymentProvider::Value p : providers)
        chips.append(QVariantMap{{QStringLiteral("provider"), int(p)},
                                 {QStringLiteral("raw"), PaymentProvider::rawValue(p)},
                                 {QStringLiteral("label"), providerLabel(p)},
                                 {QStringLiteral("icon"), providerIcon(p)}});
    return chips;
}

bool BillingViewModel::shopVisible() const
{
    // The link as sent, untrimmed; an empty text is no link.
    const QString &url = m_catalog.shop.url;
    return m_catalog.shop.enabled && !url.isEmpty() && QUrl(url, QUrl::StrictMode).isValid();
}

QString BillingViewModel::shopRowTitle() const
{
    return m_catalog.shop.label.isEmpty() ? QStringLiteral("前往店铺购买") : m_catalog.shop.label;
}

QString BillingViewModel::shopButtonTitle() const
{
    return m_catalog.shop.label.isEmpty() ? QStringLiteral("打开购买店铺") : m_catalog.shop.label;
}

void BillingViewModel::selectProvider(int provider)
{
    // Compared as integers: an int outside the enumeration must never be cast to it.
    std::optional<PaymentProvider::Value> next;
    for (const PaymentProvider::Value p : PaymentProvider::allCases()) {
        if (int(p) == provider)
            next = p;
    }
    if (next == m_selected)
        return;
    m_selected = next;
    Q_EMIT selectedProviderChanged();
}

int BillingViewModel::pendingOrderCount() const
{
    int n = 0;
    for (const BillingOrder &o : orders()) {
        if (o.status.toLower() != u"paid")
            ++n;
    }
    return n;
}

QString BillingViewModel::ordersSubtitle() const
{
    const int pending = pendingOrderCount();
    if (pending == 0)
        return QStringLiteral("共 %1 笔").arg(orderCount());
    return QStringLiteral("共 %1 笔 · %2 笔未完成").arg(orderCount()).arg(pending);
}

void BillingViewModel::setRedeemCode(const QString &code)
{
    if (code == m_redeemCode)
        return;
    m_redeemCode = code;
    Q_EMIT redeemCodeChanged();
}

void BillingViewModel::setShowRedeemField(bool show)
{
    if (show == m_showRedeemField)
        return;
    m_showRedeemField = show;
    Q_EMIT showRedeemFieldChanged();
}

WriteGate::Claim BillingViewModel::claimSubmission()
{
    // One order or redemption at a time: while either runs (the screen shows it), both send nothing.
    if (m_gate.anyRunning())
        return {};
    return m_gate.claimAny();
}

void BillingViewModel::setQrPayload(const QString &payload)
{
    if (payload == m_qrPayload)
        return;
    m_qrPayload = payload;
    Q_EMIT qrPayloadChanged();
}

QCoro::Task<LoadableViewModel::Publish> BillingViewModel::fetch()
{
    // Waited for in this order; the first failure ends the requests not yet waited for, and is the one reported.
    const LifetimeToken current = currentLoad();
    const ScopedClient api = loadRequests();
    QCoro::Task<SubscriptionStatus> statusTask = api.getJSON<SubscriptionStatus>(StatusPath);
    QCoro::Task<BillingCatalog> catalogTask = api.getJSON<BillingCatalog>(PlansPath);
    QCoro::Task<OrdersEnvelope> ordersTask = api.getJSON<OrdersEnvelope>(OrdersPath);
    auto [status, catalog, orders] = co_await api.all(std::move(statusTask), std::move(catalogTask),
                                                      std::move(ordersTask));
    if (!current)
        co_return Publish();
    co_return loadedStep(std::move(status), std::move(catalog), std::move(orders.orders));
}

LoadableViewModel::Publish BillingViewModel::loadedStep(SubscriptionStatus status, BillingCatalog catalog,
                                                        QList<BillingOrder> orders)
{
    return [this, status = std::move(status), catalog = std::move(catalog), orders = std::move(orders)] {
        m_status = status;
        m_catalog = catalog;
        m_plans->setItems(catalog.plans);
        m_orders->setOrders(orders);
        // A chosen channel stays while it is still configured; otherwise the catalog's preferred one.
        const std::optional<PaymentProvider::Value> before = m_selected;
        if (!m_selected || !catalog.availableProviders().contains(*m_selected))
            m_selected = catalog.preferredProvider();
        Q_EMIT statusChanged();
        Q_EMIT catalogChanged();
        Q_EMIT ordersChanged();
        if (m_selected != before)
            Q_EMIT selectedProviderChanged();
    };
}

QCoro::Task<CheckoutResult> BillingViewModel::createOrder(BillingPlan plan)
{
    WriteGate::Claim claim = claimSubmission();
    if (!claim)
        return []() -> QCoro::Task<CheckoutResult> { co_return CheckoutResult{}; }();
    return sendOrder(std::move(claim), std::move(plan));
}

QCoro::Task<CheckoutResult> BillingViewModel::sendOrder(WriteGate::Claim claim, BillingPlan plan)
{
    const LifetimeToken alive = lifetime();
    const QString channel = m_selected ? PaymentProvider::rawValue(*m_selected) : m_catalog.defaultProvider;
    const QJsonObject body = orderBody(plan.plan, channel);

    const Outcome<QByteArray> reply = co_await settle(
        [&] { return APIClient::shared()->sendJSON(postMethod(), CreateOrderPath, body); });
    if (reply.error) {
        const QString failure = failureText(reply.error, u"下单失败");
        claim.release();
        if (alive)
            handle(reply.error); // last: a lost sign-in may end this screen
        co_return CheckoutResult{std::nullopt, std::nullopt, failure};
    }

    const QJsonObject o = replyObject(*reply.value);
    const QString link = paymentLink(o);
    if (link.isEmpty()) {
        const QString message = serverMessage(o);
        claim.release();
        co_return CheckoutResult{std::nullopt, std::nullopt, message.isEmpty() ? text(NoLinkText) : message};
    }

    // The new order is listed before the screen acts on the link.
    if (alive)
        co_await reload();
    claim.release();

    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == u"http" || scheme == u"https"))
        co_return CheckoutResult{url, std::nullopt, text(OpeningText)};
    co_return CheckoutResult{std::nullopt, link, text(ScanText)};
}

QCoro::Task<QString> BillingViewModel::redeem(QString code)
{
    // While an order or a redemption runs: the field it will empty is not read for a complaint.
    if (m_gate.anyRunning())
        return []() -> QCoro::Task<QString> { co_return QString(); }();
    const QString trimmed = trimmedWhitespace(code);
    if (trimmed.isEmpty())
        return []() -> QCoro::Task<QString> { co_return text(u"请输入兑换码"); }();
    return sendRedemption(claimSubmission(), trimmed);
}

QCoro::Task<QString> BillingViewModel::sendRedemption(WriteGate::Claim claim, QString code)
{
    const LifetimeToken alive = lifetime();
    // Sent as typed: the back end decides about letter case.
    const Outcome<QByteArray> reply = co_await settle(
        [&] { return APIClient::shared()->sendJSON(postMethod(), RedeemPath, redeemBody(code)); });
    if (reply.error) {
        const QString failure = failureText(reply.error, u"兑换失败");
        claim.release();
        if (alive)
            handle(reply.error);
        co_return failure;
    }

    const QJsonObject o = replyObject(*reply.value);
    const QJsonValue ok = o.value(u"ok");
    const bool redeemed = (ok.isBool() && ok.toBool()) || (ok.isDouble() && ok.toDouble() == 1.0);
    const QString message = serverMessage(o);
    // Every reply that arrived changes what the lists may show, a refusal included.
    if (alive)
        co_await reload();
    claim.release();
    if (!message.isEmpty())
        co_return message;
    co_return text(redeemed ? u"兑换成功，订阅已延长" : u"兑换失败");
}

QCoro::Task<> BillingViewModel::purchase(BillingPlan plan)
{
    WriteGate::Claim claim = claimSubmission();
    if (!claim)
        co_return;
    // The toast still follows when the screen goes away meanwhile.
    const LifetimeToken alive = lifetime();
    const CheckoutResult result = co_await sendOrder(std::move(claim), std::move(plan));
    if (result.url) {
        if (openLink(*result.url, RefusedLinkText, OpenFailedText))
            showToast(result.message, ToastStyle::Success);
    } else if (result.qrPayload) {
        if (alive)
            setQrPayload(*result.qrPayload);
    } else {
        showToast(result.message, ToastStyle::Error);
    }
}

QCoro::Task<> BillingViewModel::submitRedemption()
{
    // A Return while an order or a redemption runs redeems nothing and keeps the field as typed.
    if (m_gate.anyRunning())
        co_return;
    const LifetimeToken alive = lifetime();
    const QString said = co_await redeem(m_redeemCode);
    showToast(said, ToastStyle::Info);
    if (alive)
        setRedeemCode(QString());
}

void BillingViewModel::purchasePlan(int row)
{
    const QList<BillingPlan> &plans = m_plans->items();
    if (row < 0 || row >= plans.size())
        return;
    purchase(plans.at(row));
}

void BillingViewModel::redeemField() { submitRedemption(); }

void BillingViewModel::closeQr() { setQrPayload(QString()); }

void BillingViewModel::openShop()
{
    if (shopVisible())
        openLink(QUrl(m_catalog.shop.url, QUrl::StrictMode), RefusedShopText, ShopOpenFailedText);
}

void BillingViewModel::showReplies(const QJsonValue &status, const QJsonValue &catalog, const QJsonValue &orders)
{
    try {
        loadedStep(SubscriptionStatus::fromJson(status), BillingCatalog::fromJson(catalog),
                   OrdersEnvelope::fromJson(orders).orders)();
    } catch (const DecodingError &e) {
        showFailure(APIError::decoding(e.description()).errorDescription());
    }
}

void BillingViewModel::showFailure(const QString &message)
{
    handle(std::make_exception_ptr(APIError::server(message)));
}
