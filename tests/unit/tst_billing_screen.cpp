#include "APIClient.h"
#include "BillingViewModel.h"
#include "QuickFind.h"
#include "ScreenHarness.h"
#include "StartedRequests.h"
#include "TlsTestServer.h"
#include "ToastCenter.h"
#include "VantrelAdminApp.h"
#include "WriteWindow.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {

const QByteArray StatusBody = R"({"active": true, "on_trial": false, "plan": "monthly",
    "expires_at": "2030-01-01T00:00:00Z", "days_left": 12})";
// Every channel configured: four chips.
const QByteArray PlansBody = R"({"plans": [{"plan": "monthly", "label": "月卡", "price_fen": 9900, "days": 30},
    {"plan": "yearly", "label": "年卡", "price_fen": 69900, "days": 365, "tag": "推荐"}],
    "wechat_configured": true, "alipay_configured": true, "xunhupay_configured": true, "opcpay_configured": true,
    "default_provider": "alipay", "shop": {"enabled": true, "url": "https://shop.alipay.com/x", "label": "作者店铺"}})";
const QByteArray OrdersBody = R"({"orders": [{"out_trade_no": "VT-001", "amount_fen": 9900, "status": "paid",
    "created_at": "2026-05-01T08:00:00Z"}]})";
const QByteArray WeixinLink = "weixin://wxpay/bizpayurl?pr=VT20260501";

using screenharness::sceneRect;
using screenharness::textOf;

} // namespace

/// The renewal tab as a person uses it: the real screen and model against the scripted server, pressed,
/// typed into and swiped with real input events.
class TestBillingScreen : public screenharness::ScreenTest
{
    Q_OBJECT

    QHash<QByteArray, Reply> m_replies; // by path

    QQuickItem *view() const { return quickfind::item(window(), QStringLiteral("billingView")); }
    BillingViewModel *model() const { return view()->property("model").value<BillingViewModel *>(); }

    void recordToasts() { screenharness::recordToasts(m_app->toast(), &m_toasts); }

    /// The screen in a tall phone window (every section in view without scrolling), 390 wide.
    void show(bool load = true)
    {
        QString error;
        m_window = screenharness::showScreen(m_engine, "BillingView", QSize(390, 1700), &error);
        QVERIFY2(m_window, qPrintable(error));
        if (!load)
            return;
        QMetaObject::invokeMethod(view(), "tabBecameCurrent");
        QTRY_VERIFY(model()->hasLoadedOnce());
        QTRY_VERIFY(find(QStringLiteral("planCard-yearly")));
        QTRY_VERIFY(quickfind::atRest(window()));
    }

    QQuickItem *buyButton(const char *plan) const
    {
        return quickfind::item(find(QStringLiteral("planCard-") + QLatin1String(plan)), QStringLiteral("buyButton"),
                               true);
    }

    /// Taps "立即续费" and waits until the scan-to-pay sheet has slid in.
    void openSheet()
    {
        quickfind::click(buyButton("monthly"));
        QTRY_COMPARE(model()->qrPayload(), QString::fromLatin1(WeixinLink));
        QTRY_VERIFY(find(QStringLiteral("checkoutQRSheet")));
        QTRY_VERIFY(quickfind::atRest(window()));
    }

    QObject *sheetPopup() const { return view()->findChild<QObject *>(QStringLiteral("checkoutSheet")); }

    /// Taps each of the items in turn without waiting between the taps, as a hurried finger does.
    static void hurriedTaps(const QList<QQuickItem *> &targets)
    {
        for (QQuickItem *target : targets) {
            const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
            QTest::mousePress(target->window(), Qt::LeftButton, Qt::NoModifier, centre);
            QTest::mouseRelease(target->window(), Qt::LeftButton, Qt::NoModifier, centre, 20);
        }
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<TlsTestServer>();
        QVERIFY2(m_server->isReady(), qPrintable(m_server->errorText()));
        m_replies = {{"/api/billing/status", Reply::json(StatusBody)},
                     {"/api/billing/plans", Reply::json(PlansBody)},
                     {"/api/billing/orders", Reply::json(OrdersBody)},
                     {"/api/billing/create_order", Reply::json("{\"code_url\": \"" + WeixinLink + "\"}")},
                     {"/api/billing/redeem", Reply::json(R"({"ok": true})")}};
        m_server->setHandler([this](const RecordedRequest &r) {
            return m_replies.value(r.path(), Reply::json(R"({"msg": "unscripted"})", 500));
        });
        Settings settings = testSettings(*m_server);
        settings.keychainService = QStringLiteral("com.vantrel.test.billing.")
                                   + QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_app = std::make_unique<VantrelAdminApp>(
            settings, UserDefaults(m_dir.filePath(QUuid::createUuid().toString() + ".ini")));
        m_app->client()->restoreCookies({{QStringLiteral("csrf_token"), QStringLiteral("tok"), std::nullopt}});
        m_app->session()->setPhase(SessionStore::Phase::SignedIn);
        m_toasts.clear();
        recordToasts();
    }

    void cleanup() { tearDown(); }

    // Loading and error views only before the first success; after it a failed refresh keeps the content
    // and is told once, by the app's toast.
    void contentStates()
    {
        m_replies["/api/billing/plans"] = Reply::json(R"({"msg": "套餐服务不可用"})", 503).after(300);
        show(false);
        if (QTest::currentTestFailed())
            return;
        QMetaObject::invokeMethod(view(), "tabBecameCurrent");
        QTRY_VERIFY(find(QStringLiteral("billingLoading")));
        QCOMPARE(textOf(quickfind::item(find(QStringLiteral("billingLoading")), QStringLiteral("loadingText"))),
                 QStringLiteral("读取订阅信息"));
        QVERIFY(!find(QStringLiteral("statusCard")));
        QTRY_VERIFY(find(QStringLiteral("billingError")));
        QVERIFY(!find(QStringLiteral("billingLoading")));
        QVERIFY(!find(QStringLiteral("statusCard")));
        QCOMPARE(textOf(find(QStringLiteral("errorMessage"))), QStringLiteral("套餐服务不可用"));
        QVERIFY(m_toasts.isEmpty()); // the first load's failure is the error view's

        m_replies["/api/billing/plans"] = Reply::json(PlansBody).after(300);
        QQuickItem *retry = quickfind::item(find(QStringLiteral("retryButton")), QStringLiteral("ghostButton"));
        QVERIFY(quickfind::pressable(retry));
        quickfind::click(retry);
        QTRY_VERIFY(find(QStringLiteral("billingLoading")));
        QVERIFY(!find(QStringLiteral("billingError")));
        QTRY_VERIFY(find(QStringLiteral("planCard-monthly")));
        QVERIFY(!find(QStringLiteral("billingLoading")));

        // The refresh button while the back end fails: the content stays, no error or loading view, one toast.
        m_replies["/api/billing/orders"] = Reply::json(R"({"msg": "订单服务不可用"})", 500).after(200);
        quickfind::click(quickfind::item(find(QStringLiteral("scaffoldRefresh")), QStringLiteral("iconButton")));
        QTRY_VERIFY(model()->isLoading());
        QVERIFY(!find(QStringLiteral("billingLoading")));
        QVERIFY(find(QStringLiteral("statusCard")));
        QTRY_VERIFY(!model()->isLoading());
        QTRY_COMPARE(m_toasts, QStringList{QStringLiteral("2:订单服务不可用")});
        QVERIFY(!find(QStringLiteral("billingError")));
        QVERIFY(find(QStringLiteral("planCard-monthly")));
        QCOMPARE(quickfind::all(view(), QStringLiteral("orderRow")).size(), 1);
        // The load has ended: whatever it toasts, it has toasted.
        QCOMPARE(m_toasts.size(), 1);
    }

    // The scan-to-pay sheet closes by either "关闭" and by a swipe down from its bar, not by a tap above it; the code stays
    // on its plate until the sheet has gone, and a new checkout opens it again.
    void checkoutSheetCloses_data()
    {
        QTest::addColumn<QString>("way");
        // clang-format off
        QTest::newRow("close button") << "qrClose";
        QTest::newRow("bar button") << "qrBarClose";
        QTest::newRow("swipe down") << "swipe";
        // clang-format on
    }

    void checkoutSheetCloses()
    {
        QFETCH(QString, way);
        show();
        if (QTest::currentTestFailed())
            return;
        for (int round = 0; round < 2; ++round) {
            openSheet();
            if (QTest::currentTestFailed())
                return;
            QVERIFY(m_toasts.isEmpty());
            QCOMPARE(textOf(find(QStringLiteral("qrHeadline"))), QStringLiteral("请使用微信 App 扫码支付"));
            QQuickItem *code = find(QStringLiteral("qrCode"));
            QVERIFY(code && code->property("valid").toBool());
            // One header: its bar at the sheet's top, edge to edge, "关闭" at its trailing end, and no grabber.
            QQuickItem *bar = find(QStringLiteral("qrNavigationBar"));
            const QRectF barRect = screenharness::sceneRect(bar);
            const QRectF sheetRect = screenharness::sceneRect(find(QStringLiteral("checkoutQRSheet")));
            QCOMPARE(barRect.top(), sheetRect.top());
            QCOMPARE(barRect.left(), 0.0);
            QCOMPARE(barRect.width(), qreal(window()->width()));
            QVERIFY(screenharness::sceneRect(find(QStringLiteral("qrBarClose"))).center().x() > barRect.center().x());
            QVERIFY(!find(QStringLiteral("sheetGrabber")));

            // A tap on the dimmed strip above the sheet leaves it open.
            quickfind::clickAt(window(), QPointF(195, 20));
            // A closing sheet would be sliding: at rest, it has either stayed or gone.
            QTRY_VERIFY(quickfind::atRest(window()));
            QVERIFY(sheetPopup()->property("opened").toBool());
            QCOMPARE(model()->qrPayload(), QString::fromLatin1(WeixinLink));

            QQuickItem *failed = quickfind::item(window(), QStringLiteral("qrFailed"));
            QSignalSpy fallbackShown(failed, &QQuickItem::visibleChanged);
            if (way == u"swipe")
                quickfind::swipeDown(find(QStringLiteral("qrNavigationBar")), 400, 25);
            else
                quickfind::click(find(way));
            QTRY_VERIFY(sheetPopup()->property("visible").toBool() && !sheetPopup()->property("opened").toBool());
            // Sliding away it still shows the code: checked at every turn of the event loop until it has gone.
            bool keptCode = true;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    if (!sheetPopup()->property("visible").toBool())
                        return true;
                    keptCode = keptCode && code->property("payload").toString() == QString::fromLatin1(WeixinLink)
                               && !failed->isVisible();
                    return false;
                },
                5000));
            QVERIFY(keptCode);
            QTRY_COMPARE(model()->qrPayload(), QString());
            QCOMPARE(fallbackShown.count(), 0);
            QTRY_VERIFY(quickfind::atRest(window()));
        }
        QCOMPARE(countOf("/api/billing/create_order"), 2);
        QVERIFY(m_toasts.isEmpty());
    }

    // The redemption code typed key by key is what is sent; the field empties and stays open.
    void redemptionTypedKeyByKey()
    {
        m_replies["/api/billing/redeem"] = Reply::json(R"({"ok": true, "msg": "已延长 30 天"})");
        show();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!find(QStringLiteral("redeemField")));
        quickfind::click(find(QStringLiteral("redeemToggle")));
        QTRY_VERIFY(find(QStringLiteral("redeemField")));
        QQuickItem *input = quickfind::item(find(QStringLiteral("redeemField")), QStringLiteral("fieldInput"));
        const QString code = QStringLiteral("VANTREL-Ab12-兑换");
        quickfind::type(input, code);
        QTRY_VERIFY(input->hasActiveFocus());
        QCOMPARE(textOf(input), code);
        QCOMPARE(model()->redeemCode(), code);

        quickfind::click(find(QStringLiteral("redeemConfirm")));
        QTRY_COMPARE(m_toasts, QStringList{QStringLiteral("1:已延长 30 天")});
        QCOMPARE(countOf("/api/billing/redeem"), 1);
        const QList<RecordedRequest> requests = m_server->requests();
        for (const RecordedRequest &r : requests)
            if (r.path() == "/api/billing/redeem")
                QCOMPARE(QJsonDocument::fromJson(r.body).object().value(u"code").toString(), code);
        QTRY_COMPARE(textOf(input), QString());
        QVERIFY(find(QStringLiteral("redeemField")));

        // Once the window after the redemption has passed, an empty field sends nothing and says so.
        waitOutWriteWindow();
        quickfind::click(find(QStringLiteral("redeemConfirm")));
        QTRY_COMPARE(m_toasts.size(), 2);
        QCOMPARE(m_toasts.last(), QStringLiteral("1:请输入兑换码"));
        QCOMPARE(countOf("/api/billing/redeem"), 1);
    }

    // Hurried taps on the buy buttons and the confirm button while an order or a redemption runs send one
    // request.
    void hurriedTapsSendOneRequest_data()
    {
        QTest::addColumn<bool>("orderFirst");
        // clang-format off
        QTest::newRow("立即续费") << true;
        QTest::newRow("redemption") << false;
        // clang-format on
    }

    void hurriedTapsSendOneRequest()
    {
        QFETCH(bool, orderFirst);
        m_replies["/api/billing/create_order"] = Reply::json(R"({"msg": "套餐已下架"})").after(500);
        m_replies["/api/billing/redeem"] = Reply::json(R"({"ok": false})").after(500);
        show();
        if (QTest::currentTestFailed())
            return;
        quickfind::click(find(QStringLiteral("redeemToggle")));
        QTRY_VERIFY(find(QStringLiteral("redeemField")));
        quickfind::type(quickfind::item(find(QStringLiteral("redeemField")), QStringLiteral("fieldInput")),
                        QStringLiteral("VANTREL-0001"));
        QQuickItem *buy = buyButton("monthly");
        QQuickItem *otherBuy = buyButton("yearly");
        QQuickItem *confirm = find(QStringLiteral("redeemConfirm"));
        QQuickItem *first = orderFirst ? buy : confirm;
        const StartedRequests started(m_app->client());
        hurriedTaps({first, first, first, otherBuy, confirm, buy});
        QCOMPARE(started.count(), 1); // at once: every later tap was refused before it could send

        QTRY_VERIFY(!model()->isSubmitting());
        QCOMPARE(countOf("/api/billing/create_order"), orderFirst ? 1 : 0);
        QCOMPARE(countOf("/api/billing/redeem"), orderFirst ? 0 : 1);
        QTRY_COMPARE(m_toasts.size(), 1);
        QCOMPARE(m_toasts.first(), orderFirst ? QStringLiteral("2:套餐已下架") : QStringLiteral("1:兑换失败"));
        QCOMPARE(textOf(find(QStringLiteral("buyTitle"))), QStringLiteral("立即续费"));
    }

    // Return pressed twice in the code field, against a back end that answers at once, is one redemption: the
    // second Return, on the field the first one emptied, says nothing.
    void returnTwiceRedeemsOnce()
    {
        m_replies["/api/billing/redeem"] = Reply::json(R"({"ok": true, "msg": "已延长 30 天"})");
        show();
        if (QTest::currentTestFailed())
            return;
        quickfind::click(find(QStringLiteral("redeemToggle")));
        QTRY_VERIFY(find(QStringLiteral("redeemField")));
        QQuickItem *input = quickfind::item(find(QStringLiteral("redeemField")), QStringLiteral("fieldInput"));
        quickfind::type(input, QStringLiteral("VANTREL-0001"));
        QTRY_VERIFY(input->hasActiveFocus());
        QTRY_VERIFY(quickfind::atRest(window()));
        QTest::keyClick(window(), Qt::Key_Return);
        QTest::qWait(130);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(textOf(input), QString());
        waitOutWriteWindow(); // a second redemption would hold its field until it ended
        QCOMPARE(countOf("/api/billing/redeem"), 1);
        QCOMPARE(m_toasts, QStringList{QStringLiteral("1:已延长 30 天")});
    }

    // Plan A's order refused, plan B's "立即续费" at once after it: another intent, and its order goes out.
    void anotherPlanAfterARefusalSends()
    {
        m_replies["/api/billing/create_order"] = Reply::json(R"({"msg": "套餐已下架"})");
        show();
        if (QTest::currentTestFailed())
            return;
        quickfind::click(buyButton("monthly"));
        QTRY_COMPARE(m_toasts, QStringList{QStringLiteral("2:套餐已下架")});
        QTRY_VERIFY(!model()->isSubmitting());
        quickfind::click(buyButton("yearly"));
        QTRY_COMPARE(countOf("/api/billing/create_order"), 2);
        const QList<RecordedRequest> orders = m_server->requestsTo("/api/billing/create_order");
        QVERIFY(orders.at(0).body.contains("monthly"));
        QVERIFY(orders.at(1).body.contains("yearly"));
    }

    // Four channels at 390 wide: every chip keeps its symbol and its 12-point label, and none overlaps another.
    void fourChannelsFitAPhone()
    {
        show();
        if (QTest::currentTestFailed())
            return;
        QQuickItem *grid = find(QStringLiteral("providerChips"));
        QVERIFY(grid);
        const QRectF area = sceneRect(grid);
        QList<QRectF> chips;
        QStringList labels;
        for (const char *raw : {"wechat", "alipay", "xunhu", "opcpay"}) {
            QQuickItem *chip = find(QStringLiteral("providerChip-") + QLatin1String(raw));
            QVERIFY2(chip, raw);
            const QRectF box = sceneRect(chip);
            QQuickItem *icon = quickfind::item(chip, QStringLiteral("chipIcon"), true);
            QQuickItem *label = quickfind::item(chip, QStringLiteral("chipLabel"), true);
            QVERIFY2(icon && label, raw);
            QCOMPARE(label->property("font").value<QFont>().pixelSize(), 12);
            QVERIFY2(icon->width() >= 12, raw);
            // The label is drawn whole: its own width, inside the chip's padding, right of the symbol.
            QCOMPARE(label->width(), label->property("implicitWidth").toReal());
            const QRectF text = sceneRect(label);
            const QRectF symbol = sceneRect(icon);
            QVERIFY2(text.left() >= box.left() + 12 - 0.5 && text.right() <= box.right() - 12 + 0.5, raw);
            QVERIFY2(symbol.right() <= text.left() && symbol.left() >= box.left() + 12 - 0.5, raw);
            QVERIFY2(area.contains(box.adjusted(0.5, 0.5, -0.5, -0.5)), raw);
            QVERIFY2(box.height() >= 10 + 10 + label->height() - 0.5, raw);
            for (const QRectF &other : std::as_const(chips))
                QVERIFY2(!other.intersects(box), raw);
            chips.append(box);
            labels.append(textOf(label));
        }
        QCOMPARE(labels, (QStringList{QStringLiteral("微信支付"), QStringLiteral("支付宝"),
                                      QStringLiteral("虎皮椒扫码"), QStringLiteral("在线支付")}));
        // In reading order, and the shop row below them.
        QVERIFY(chips[0].left() < chips[1].left() || chips[0].top() < chips[1].top());
        QVERIFY(chips[2].top() >= chips[1].top());
        const QRectF shop = sceneRect(find(QStringLiteral("shopRow")));
        for (const QRectF &chip : std::as_const(chips))
            QVERIFY(chip.bottom() <= shop.top());

        // A tap selects the tapped chip only.
        quickfind::click(find(QStringLiteral("providerChip-xunhu")));
        QTRY_COMPARE(model()->selectedProvider(), std::optional(PaymentProvider::Xunhu));
    }

    // The app goes (sign-out, quit) while an order is in flight: the cancelled order shows nothing, and
    // nothing reads the app while it is being destroyed.
    void appGoesMidCheckout()
    {
        m_replies["/api/billing/create_order"] = Reply::hang();
        show();
        if (QTest::currentTestFailed())
            return;
        quickfind::click(buyButton("monthly"));
        QTRY_COMPARE(countOf("/api/billing/create_order"), 1);
        QVERIFY(model()->isSubmitting());
        m_app.reset();
        // What the cancellation left queued runs now; the toast center went with the app.
        QCoreApplication::processEvents();
        QVERIFY(m_toasts.isEmpty());
        m_window.reset();
        m_engine.reset();
    }
};

QTEST_MAIN(TestBillingScreen)
#include "tst_billing_screen.moc"
