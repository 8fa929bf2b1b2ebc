// Dashboard, security center and renewal center: the shapes the screens read, checkout and mock payment.

#include "DevBackendFixture.h"

#include <QTest>
#include <QUrlQuery>

using namespace harness;

// Drives the billing screens' endpoints of one running back end over HTTP and checks the JSON
// shapes, order states and subscription days. The client behind m_c, signed in as the vendor in
// initTestCase, sends most requests; an extra Client plays the payer's browser or a second
// account. Qt Test runs the slots in declaration order against the same back end, so changes carry
// over: statusPlansAndOrders expects exactly 12 days left and has to run before the checkout and
// redemption tests, which add 90 days apiece. Those later tests read their starting value first
// and compare the difference.
class DevBackendBillingTest : public QObject
{
    Q_OBJECT

private:
    Fixture m_fx;
    // Filled in by startSignedIn through the address given to it, so it stays null until
    // initTestCase has run. If that slot fails, Qt Test runs none of the test slots, and no test
    // meets the null pointer.
    Client *m_c = nullptr;

private slots:
    void initTestCase() { QVERIFY(m_fx.startSignedIn({{&m_c, accounts::vendor}})); }

    void dashboardFigures()
    {
        const QJsonObject d = m_c->get(QStringLiteral("/admin/custom_dashboard/data")).json();
        // An exact count of the demo data, unlike the lower bounds below it; a change to the
        // number of demo cards must be matched here.
        QCOMPARE(d[QStringLiteral("total_cards")].toInt(), 360);
        QVERIFY(d[QStringLiteral("active_cards")].toInt() > 0);
        QVERIFY(d[QStringLiteral("online_cards")].toInt() > 0);
        QVERIFY(d[QStringLiteral("total_software")].toInt() >= 3);
        // isDouble is true for JSON numbers of either kind, whole or fractional. A missing key
        // reads as undefined and fails, and QVERIFY2 then prints which key it was.
        for (const char *key : {"total_users", "today_access"})
            QVERIFY2(d.value(QLatin1String(key)).isDouble(), key);
        QCOMPARE(m_c->get(QStringLiteral("/admin/feedback_unread_count")).json()[QStringLiteral("count")].toInt(), 3);
        const QJsonObject me = m_c->get(QStringLiteral("/api/desktop/me")).json();
        QCOMPARE(me[QStringLiteral("role")].toString(), QStringLiteral("vendor"));
        QCOMPARE(me[QStringLiteral("username")].toString(), QStringLiteral("vendor"));
    }

    void statusPlansAndOrders()
    {
        const QJsonObject status = m_c->get(QStringLiteral("/api/billing/status")).json();
        QCOMPARE(status[QStringLiteral("active")].toBool(), true);
        QCOMPARE(status[QStringLiteral("plan")].toString(), QStringLiteral("monthly"));
        // Exact because no earlier test pays or redeems anything. A slot that lengthens the
        // subscription must be placed after this one.
        QCOMPARE(status[QStringLiteral("days_left")].toInt(), 12);
        QVERIFY(!status[QStringLiteral("expires_at")].toString().isEmpty());

        const QJsonObject plans = m_c->get(QStringLiteral("/api/billing/plans")).json();
        QCOMPARE(plans[QStringLiteral("plans")].toArray().size(), 3);
        QCOMPARE(plans[QStringLiteral("plans")][0][QStringLiteral("plan")].toString(), QStringLiteral("monthly"));
        QCOMPARE(plans[QStringLiteral("default_provider")].toString(), QStringLiteral("alipay"));
        // toBool gives false for a missing key or a value of another type, so a flag sent as text
        // or as 1 fails just like one that is off.
        for (const char *key : {"wechat_configured", "alipay_configured", "xunhupay_configured", "opcpay_configured"})
            QVERIFY2(plans.value(QLatin1String(key)).toBool(), key);
        QVERIFY(plans[QStringLiteral("opcpay_renewable")].isBool());
        QVERIFY(plans[QStringLiteral("shop")].isObject());

        const QJsonArray orders =
            m_c->get(QStringLiteral("/api/billing/orders")).json()[QStringLiteral("orders")].toArray();
        QVERIFY(orders.size() >= 5);
        // Tests for the presence of the keys, not their content: an order that is still unpaid may
        // have an empty or null paid_at and must pass.
        for (const char *key : {"out_trade_no", "plan", "amount_fen", "status", "created_at", "paid_at"})
            QVERIFY2(orders.first().toObject().contains(QLatin1String(key)), key);
    }

    void checkoutByLinkAndByQrCode()
    {
        // Alipay: a web payment page on this host.
        Reply r = m_c->postJson(QStringLiteral("/api/billing/create_order"),
                                {{QStringLiteral("plan"), QStringLiteral("quarterly")},
                                 {QStringLiteral("provider"), QStringLiteral("alipay")}});
        QCOMPARE(r.status, 200);
        const QUrl pay(r.json()[QStringLiteral("pay_url")].toString());
        QCOMPARE(pay.scheme(), QStringLiteral("https"));
        // The port ties the link to the back end under test, so the payment page can be opened by
        // a Client later on.
        QCOMPARE(pay.port(), int(m_fx.backend.port()));
        const QString no = r.json()[QStringLiteral("out_trade_no")].toString();
        // Index 0 is taken as the newest order. The comparison of out_trade_no proves that it is
        // the one just created, before its status and amount are trusted.
        QJsonObject newest =
            m_c->get(QStringLiteral("/api/billing/orders")).json()[QStringLiteral("orders")][0].toObject();
        QCOMPARE(newest[QStringLiteral("out_trade_no")].toString(), no);
        QCOMPARE(newest[QStringLiteral("status")].toString(), QStringLiteral("pending"));
        // The amount is in fen, hundredths of a yuan: 7990 is 79.90 yuan for the quarterly plan.
        QCOMPARE(newest[QStringLiteral("amount_fen")].toInt(), 7990);

        // Paying on the mock page marks it paid and lengthens the subscription.
        const int before = m_c->get(QStringLiteral("/api/billing/status")).json()[QStringLiteral("days_left")].toInt();
        // A separate client that has not signed in: the payment page has to work without the
        // vendor's session.
        Client browser(m_fx.backend);
        // Client requests take a path, so the host part of the link is dropped. FullyEncoded keeps
        // the query's percent escapes as they must travel.
        const QString page = pay.path() + QLatin1Char('?') + pay.query(QUrl::FullyEncoded);
        QCOMPARE(browser.get(page).status, 200);
        QCOMPARE(browser.postForm(pay.path(), {{QStringLiteral("no"), no}}, false).status, 200);
        newest = m_c->get(QStringLiteral("/api/billing/orders")).json()[QStringLiteral("orders")][0].toObject();
        QCOMPARE(newest[QStringLiteral("status")].toString(), QStringLiteral("paid"));
        QVERIFY(!newest[QStringLiteral("paid_at")].toString().isEmpty());
        // The quarterly plan is worth 90 days. Starting from 12 days, the payment brings the
        // status to 102.
        QCOMPARE(m_c->get(QStringLiteral("/api/billing/status")).json()[QStringLiteral("days_left")].toInt(),
                 before + 90);
        // The same page must answer 404 for an order number it does not know, so a payment cannot
        // be booked on a missing order.
        QCOMPARE(browser.postForm(pay.path(), {{QStringLiteral("no"), QStringLiteral("VT-other")}}, false).status, 404);

        // WeChat Pay: a payment-app link that the console shows as a QR code.
        r = m_c->postJson(QStringLiteral("/api/billing/create_order"),
                          {{QStringLiteral("plan"), QStringLiteral("monthly")},
                           {QStringLiteral("provider"), QStringLiteral("wechat")}});
        QVERIFY(r.json()[QStringLiteral("code_url")].toString().startsWith(QLatin1String("weixin://")));
        // The console's raw value "xunhu" names the Xunhu channel.
        r = m_c->postJson(QStringLiteral("/api/billing/create_order"),
                          {{QStringLiteral("plan"), QStringLiteral("monthly")},
                           {QStringLiteral("provider"), QStringLiteral("xunhu")}});
        QCOMPARE(r.status, 200);
        QVERIFY(r.json()[QStringLiteral("pay_url")].toString().startsWith(QLatin1String("https://")));
        r = m_c->postJson(QStringLiteral("/api/billing/create_order"),
                          {{QStringLiteral("plan"), QStringLiteral("yearly")},
                           {QStringLiteral("provider"), QStringLiteral("opcpay")}});
        QCOMPARE(r.status, 200);
        QVERIFY(r.json()[QStringLiteral("pay_url")].toString().startsWith(QLatin1String("https://")));
    }

    // A code works once: it lengthens the subscription and lists a paid order; the second time it is refused
    // with the back end's message, in a 200 reply with "ok" false.
    void redemptionCodesWorkOnce()
    {
        // A second account, used below to show that a spent code is spent for everybody and not
        // just for the account that redeemed it.
        Client other(m_fx.backend);
        QVERIFY(other.signInOk(accounts::admin));
        const QString code = QStringLiteral("VANTREL-DEMO-QRTR-0003");
        const int before = m_c->get(QStringLiteral("/api/billing/status")).json()[QStringLiteral("days_left")].toInt();
        // Sent in lower case although the code is written in capitals: matching must ignore case.
        // The later attempts use the capitals and must still hit the same spent code.
        Reply r = m_c->postJson(QStringLiteral("/api/billing/redeem"), {{QStringLiteral("code"), code.toLower()}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json()[QStringLiteral("ok")].toBool(), true);
        QCOMPARE(r.msg(), QStringLiteral("兑换成功，订阅已延长 90 天"));
        QCOMPARE(m_c->get(QStringLiteral("/api/billing/status")).json()[QStringLiteral("days_left")].toInt(),
                 before + 90);
        const QJsonObject newest =
            m_c->get(QStringLiteral("/api/billing/orders")).json()[QStringLiteral("orders")][0].toObject();
        // The checkout test leaves unpaid orders at the head of the list, so a paid one at index 0
        // shows that redeeming added an order of its own.
        QCOMPARE(newest[QStringLiteral("status")].toString(), QStringLiteral("paid"));

        for (Client *who : {m_c, &other}) {
            r = who->postJson(QStringLiteral("/api/billing/redeem"), {{QStringLiteral("code"), code}});
            QCOMPARE(r.status, 200);
            QCOMPARE(r.json()[QStringLiteral("ok")].toBool(), false);
            QCOMPARE(r.msg(), QStringLiteral("兑换码已被使用"));
        }
        r = m_c->postJson(QStringLiteral("/api/billing/redeem"),
                          {{QStringLiteral("code"), QStringLiteral("VANTREL-NOPE")}});
        QCOMPARE(r.msg(), QStringLiteral("兑换码无效"));
        // A code that is already spent in the demo data gets the same message as one spent during
        // this test.
        r = m_c->postJson(QStringLiteral("/api/billing/redeem"),
                          {{QStringLiteral("code"), QStringLiteral("VANTREL-DEMO-USED-0000")}});
        QCOMPARE(r.msg(), QStringLiteral("兑换码已被使用"));
        // With false as the last argument the request is turned away with 403 before the state of
        // the code matters; the same call without it gets a 200 reply.
        QCOMPARE(m_c->postJson(QStringLiteral("/api/billing/redeem"), {{QStringLiteral("code"), code}}, false).status,
                 403);
        // Five refused attempts lie between the first redemption and this check; none of them may
        // have added days.
        QCOMPARE(m_c->get(QStringLiteral("/api/billing/status")).json()[QStringLiteral("days_left")].toInt(),
                 before + 90);
    }

    // Pairs a request body with the exact message expected. Every row spoils one field and keeps
    // the other valid, so the message can be traced to that field.
    void badCheckoutsAreRefused_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("msg");
        // clang-format off
        QTest::newRow("unknown plan") << QJsonObject{{QStringLiteral("plan"), QStringLiteral("weekly")}, {QStringLiteral("provider"), QStringLiteral("alipay")}} << "套餐不存在";
        QTest::newRow("channel not configured") << QJsonObject{{QStringLiteral("plan"), QStringLiteral("monthly")}, {QStringLiteral("provider"), QStringLiteral("paypal")}} << "该支付通道未配置";
        QTest::newRow("no channel") << QJsonObject{{QStringLiteral("plan"), QStringLiteral("monthly")}, {QStringLiteral("provider"), QString()}} << "请选择支付方式";
        // The number 1 must be refused for its type, not converted to text and then looked up as a
        // plan.
        QTest::newRow("plan not a text") << QJsonObject{{QStringLiteral("plan"), 1}, {QStringLiteral("provider"), QStringLiteral("alipay")}} << "plan须为文本";
        // clang-format on
    }

    void badCheckoutsAreRefused()
    {
        QFETCH(QJsonObject, body);
        QFETCH(QString, msg);
        // Counted before and after the request, because a refused checkout must not leave a
        // pending order behind.
        const int before =
            m_c->get(QStringLiteral("/api/billing/orders")).json()[QStringLiteral("orders")].toArray().size();
        const Reply r = m_c->postJson(QStringLiteral("/api/billing/create_order"), body);
        QCOMPARE(r.status, 400);
        QCOMPARE(r.msg(), msg);
        QCOMPARE(m_c->get(QStringLiteral("/api/billing/orders")).json()[QStringLiteral("orders")].toArray().size(),
                 before);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include that follows
// supplies the meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(DevBackendBillingTest)
#include "tst_devbackend_billing.moc"
