#pragma once

#include "BillingLists.h"
#include "BillingModels.h"
#include "LoadableViewModel.h"
#include "ToastCenter.h"
#include "WriteGate.h"

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// The outcome of creating an order: a web page to open, a link to show as a QR code, or neither (a failure).
struct CheckoutResult {
    std::optional<QUrl> url;
    std::optional<QString> qrPayload;
    QString message;

    friend bool operator==(const CheckoutResult &, const CheckoutResult &) = default;
};

/**
 * The renewal center's state: subscription, catalog and orders loaded together; the chosen payment channel,
 * kept valid against the configured ones; checkout and redemption, which share one busy flag and reload
 * everything after a reply. The checkout flow of the buy button (open the page, show the QR sheet or say
 * why not) and the redemption field's flow run here too, so the screen only lays them out.
 */
class BillingViewModel : public LoadableViewModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(SubscriptionStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString statusCaption READ statusCaption NOTIFY statusChanged)
    Q_PROPERTY(QString expiryText READ expiryText NOTIFY statusChanged)

    Q_PROPERTY(BillingCatalog catalog READ catalog NOTIFY catalogChanged)
    Q_PROPERTY(BillingPlanListModel *plans READ plans CONSTANT)
    /// One entry per configured channel, in the fixed order: {provider, raw, label, icon}.
    Q_PROPERTY(QVariantList providerChips READ providerChips NOTIFY catalogChanged)
    Q_PROPERTY(bool hasChannels READ hasChannels NOTIFY catalogChanged)
    Q_PROPERTY(bool shopVisible READ shopVisible NOTIFY catalogChanged)
    Q_PROPERTY(QString shopRowTitle READ shopRowTitle NOTIFY catalogChanged)
    Q_PROPERTY(QString shopButtonTitle READ shopButtonTitle NOTIFY catalogChanged)
    /// -1 while no channel is chosen, else a PaymentProvider value.
    Q_PROPERTY(int selectedProvider READ selectedProviderValue WRITE selectProvider NOTIFY selectedProviderChanged)

    Q_PROPERTY(BillingOrderListModel *orderRows READ orderRows CONSTANT)
    Q_PROPERTY(int orderCount READ orderCount NOTIFY ordersChanged)
    Q_PROPERTY(int pendingOrderCount READ pendingOrderCount NOTIFY ordersChanged)
    Q_PROPERTY(QString ordersSubtitle READ ordersSubtitle NOTIFY ordersChanged)

    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    /// The link the scan-to-pay sheet shows; "" once the sheet has closed.
    Q_PROPERTY(QString qrPayload READ qrPayload NOTIFY qrPayloadChanged)
    /// The sheet's first line: the app that reads the link.
    Q_PROPERTY(QString qrHeadline READ qrHeadline NOTIFY qrPayloadChanged)
    Q_PROPERTY(QString redeemCode READ redeemCode WRITE setRedeemCode NOTIFY redeemCodeChanged)
    Q_PROPERTY(bool showRedeemField READ showRedeemField WRITE setShowRedeemField NOTIFY showRedeemFieldChanged)

public:
    static constexpr const char16_t *OpeningText = u"订单已创建，正在跳转支付";
    static constexpr const char16_t *ScanText = u"请使用支付宝或微信扫码完成支付";
    static constexpr const char16_t *NoLinkText = u"下单失败，请稍后重试";
    static constexpr const char16_t *RefusedLinkText = u"支付链接不在允许的域名内，未打开";
    static constexpr const char16_t *OpenFailedText = u"支付链接无法直接打开，已复制到剪贴板";
    static constexpr const char16_t *RefusedShopText = u"店铺链接不在允许的域名内，未打开";
    static constexpr const char16_t *ShopOpenFailedText = u"店铺链接无法直接打开，已复制到剪贴板";

    explicit BillingViewModel(QObject *parent = nullptr);
    ~BillingViewModel() override;

    [[nodiscard]] const SubscriptionStatus &status() const { return m_status; }
    [[nodiscard]] QString statusCaption() const;
    [[nodiscard]] QString expiryText() const;
    [[nodiscard]] const BillingCatalog &catalog() const { return m_catalog; }
    [[nodiscard]] BillingPlanListModel *plans() const { return m_plans; }
    [[nodiscard]] QVariantList providerChips() const;
    [[nodiscard]] bool hasChannels() const { return !m_catalog.availableProviders().isEmpty(); }
    [[nodiscard]] bool shopVisible() const;
    [[nodiscard]] QString shopRowTitle() const;
    [[nodiscard]] QString shopButtonTitle() const;
    [[nodiscard]] std::optional<PaymentProvider::Value> selectedProvider() const { return m_selected; }
    [[nodiscard]] int selectedProviderValue() const { return m_selected ? int(*m_selected) : -1; }
    void selectProvider(int provider);
    [[nodiscard]] BillingOrderListModel *orderRows() const { return m_orders; }
    [[nodiscard]] const QList<BillingOrder> &orders() const { return m_orders->orders(); }
    [[nodiscard]] int orderCount() const { return int(orders().size()); }
    /// Orders whose status is not "paid" (failed and cancelled ones too), over the whole list.
    [[nodiscard]] int pendingOrderCount() const;
    [[nodiscard]] QString ordersSubtitle() const;
    [[nodiscard]] bool isSubmitting() const { return m_isSubmitting; }
    [[nodiscard]] QString qrPayload() const { return m_qrPayload; }
    [[nodiscard]] QString qrHeadline() const { return scanHeadline(m_qrPayload); }
    [[nodiscard]] QString redeemCode() const { return m_redeemCode; }
    void setRedeemCode(const QString &code);
    [[nodiscard]] bool showRedeemField() const { return m_showRedeemField; }
    void setShowRedeemField(bool show);

    /// The caption of a plan key: "月卡订阅", "季卡订阅", "年卡订阅", "授权状态" for "", else the key.
    [[nodiscard]] static QString planLabel(const QString &plan);
    /// "请使用微信 App 扫码支付" for a weixin: link, "请使用支付宝 App 扫码支付" for alipays: and alipayqr:,
    /// else "请使用支付宝或微信扫码完成支付".
    [[nodiscard]] Q_INVOKABLE static QString scanHeadline(const QString &payload);
    /// The channel chip's label and symbol.
    [[nodiscard]] static QString providerLabel(PaymentProvider::Value provider);
    [[nodiscard]] static QString providerIcon(PaymentProvider::Value provider);

    /// Creates an order for the plan on the chosen channel; after a reply with a link, reloads first. Sends
    /// nothing while an order or a redemption runs; that call, and a cancelled one, give an empty message.
    QCoro::Task<CheckoutResult> createOrder(BillingPlan plan);
    /// Redeems the code (trimmed) and gives the toast text; after any reply, reloads first. Like createOrder,
    /// "" when refused while another runs or when cancelled.
    QCoro::Task<QString> redeem(QString code);

    /// The buy button: creates the order, then opens the page, presents the QR sheet or shows why not; a
    /// cancelled order ends silently.
    QCoro::Task<> purchase(BillingPlan plan);
    /// The confirm button: redeems the field's text, shows the result, empties the field.
    QCoro::Task<> submitRedemption();

    Q_INVOKABLE void purchasePlan(int row);
    Q_INVOKABLE void redeemField();
    /// The scan-to-pay sheet has closed (after its slide-out): the payload goes only now.
    Q_INVOKABLE void closeQr();
    /// The shop link: opened only when the allow-list accepts it, else nothing happens.
    Q_INVOKABLE void openShop();

    // For the screen renderer: the states a load ends in, from recorded replies.
    Q_INVOKABLE void showReplies(const QJsonValue &status, const QJsonValue &catalog, const QJsonValue &orders);
    Q_INVOKABLE void showFailure(const QString &message);

Q_SIGNALS:
    void statusChanged();
    void catalogChanged();
    void selectedProviderChanged();
    void ordersChanged();
    void isSubmittingChanged();
    void qrPayloadChanged();
    void redeemCodeChanged();
    void showRedeemFieldChanged();

protected:
    QCoro::Task<Publish> fetch() override;

private:
    Publish loadedStep(SubscriptionStatus status, BillingCatalog catalog, QList<BillingOrder> orders);
    /// The claim of an order or a redemption; refused while either runs.
    [[nodiscard]] WriteGate::Claim claimSubmission();
    QCoro::Task<CheckoutResult> sendOrder(WriteGate::Claim claim, BillingPlan plan);
    QCoro::Task<QString> sendRedemption(WriteGate::Claim claim, QString code);
    void setQrPayload(const QString &payload);

    SubscriptionStatus m_status = SubscriptionStatus::unknown();
    BillingCatalog m_catalog = BillingCatalog::empty();
    BillingPlanListModel *m_plans;
    BillingOrderListModel *m_orders;
    std::optional<PaymentProvider::Value> m_selected;
    WriteGate m_gate{lifetime()};
    /// Whether the gate holds a claim, as last signalled.
    bool m_isSubmitting = false;
    QString m_qrPayload;
    QString m_redeemCode;
    bool m_showRedeemField = false;
};
