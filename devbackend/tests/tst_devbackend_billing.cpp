// Dashboard, security center and renewal center: the shapes the screens read, checkout and mock payment.

#include "DevBackendHarness.h"

#include <QTest>
#include <QUrlQuery>

using namespace harness;

class DevBackendBillingTest : public QObject
{
    Q_OBJECT

private:
    BackendProcess m_backend;
    std::unique_ptr<Client> m_c;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start(&error), qPrintable(error));
        m_c = std::make_unique<Client>(m_backend);
        QVERIFY(m_c->signInOk(QStringLiteral("vendor"), QStringLiteral("vendor123")));
    }

    void dashboardFigures()
    {
        const QJsonObject d = m_c->get(QStringLiteral("/admin/custom_dashboard/data")).json();
        QCOMPARE(d[QStringLiteral("total_cards")].toInt(), 360);
        QVERIFY(d[QStringLiteral("active_cards")].toInt() > 0);
        QVERIFY(d[QStringLiteral("online_cards")].toInt() > 0);
        QVERIFY(d[QStringLiteral("total_software")].toInt() >= 3);
        for (const char *key : {"total_users", "today_access"})
            QVERIFY2(d.value(QLatin1String(key)).isDouble(), key);
        QCOMPARE(m_c->get(QStringLiteral("/admin/feedback_unread_count")).json()[QStringLiteral("count")].toInt(), 3);
        const QJsonObject me = m_c->get(QStringLiteral("/api/desktop/me")).json();
        QCOMPARE(me[QStringLiteral("role")].toString(), QStringLiteral("vendor"));
        QCOMPARE(me[QStringLiteral("username")].toString(), QStringLiteral("vendor"));
    }

    void securityEnvelopes()
    {
        Reply r = m_c->get(QStringLiteral("/admin/ban_center/data?hours=24"));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json()[QStringLiteral("code")].toInt(), 0);
        const QJsonObject data = r.json()[QStringLiteral("data")].toObject();
        for (const char *key : {"banned_ips", "banned_hwids", "banned_cards", "incidents_window", "incidents_critical",
                                "incidents_7d", "window_hours"})
            QVERIFY2(data.value(QLatin1String(key)).isDouble(), key);
        QCOMPARE(data[QStringLiteral("window_hours")].toInt(), 24);
        QVERIFY(data[QStringLiteral("incidents_7d")].toInt() >= data[QStringLiteral("incidents_window")].toInt());
        const QJsonArray top = data[QStringLiteral("top_reasons")].toArray();
        QVERIFY(!top.isEmpty());
        for (qsizetype i = 1; i < top.size(); ++i)
            QVERIFY(top.at(i - 1)[QStringLiteral("count")].toInt() >= top.at(i)[QStringLiteral("count")].toInt());
        QVERIFY(!top.first()[QStringLiteral("label")].toString().isEmpty());

        r = m_c->get(QStringLiteral("/admin/ban_center/incidents?page=1&size=20"));
        const QJsonObject page = r.json()[QStringLiteral("data")].toObject();
        QCOMPARE(r.json()[QStringLiteral("code")].toInt(), 0);
        QCOMPARE(page[QStringLiteral("items")].toArray().size(), 20);
        QVERIFY(page[QStringLiteral("total")].toInt() > 20);
        const QJsonObject item = page[QStringLiteral("items")][0].toObject();
        for (const char *key : {"id", "timestamp", "reason_code", "reason_label", "severity", "action_label", "ip", "hwid",
                                "card_key_masked", "software_name", "detail"})
            QVERIFY2(item.contains(QLatin1String(key)), key);
        QVERIFY(item[QStringLiteral("timestamp")].toString() >=
                page[QStringLiteral("items")][1][QStringLiteral("timestamp")].toString());
        QCOMPARE(m_c->get(QStringLiteral("/admin/ban_center/data?hours=0")).status, 400);
        QCOMPARE(m_c->get(QStringLiteral("/admin/ban_center/incidents?page=1&size=1000")).status, 400);
    }

    void statusPlansAndOrders()
    {
        const QJsonObject status = m_c->get(QStringLiteral("/api/billing/status")).json();
        QCOMPARE(status[QStringLiteral("active")].toBool(), true);
        QCOMPARE(status[QStringLiteral("plan")].toString(), QStringLiteral("monthly"));
        QCOMPARE(status[QStringLiteral("days_left")].toInt(), 12);
        QVERIFY(!status[QStringLiteral("expires_at")].toString().isEmpty());

        const QJsonObject plans = m_c->get(QStringLiteral("/api/billing/plans")).json();
        QCOMPARE(plans[QStringLiteral("plans")].toArray().size(), 3);
        QCOMPARE(plans[QStringLiteral("plans")][0][QStringLiteral("plan")].toString(), QStringLiteral("monthly"));
        QCOMPARE(plans[QStringLiteral("default_provider")].toString(), QStringLiteral("alipay"));
        QVERIFY(plans[QStringLiteral("xunhupay_configured")].toBool());
        QVERIFY(plans[QStringLiteral("opcpay_renewable")].isBool());
        QVERIFY(plans[QStringLiteral("shop")].isObject());

        const QJsonArray orders = m_c->get(QStringLiteral("/api/billing/orders")).json()[QStringLiteral("orders")].toArray();
        QVERIFY(orders.size() >= 5);
        for (const char *key : {"out_trade_no", "plan", "amount_fen", "status", "created_at", "paid_at"})
            QVERIFY2(orders.first().toObject().contains(QLatin1String(key)), key);
    }

    void checkoutByLinkAndByQrCode()
    {
        // Alipay: a web payment page on this host.
        Reply r = m_c->postJson(QStringLiteral("/api/billing/create_order"),
                                {{QStringLiteral("plan"), QStringLiteral("quarterly")}, {QStringLiteral("provider"), QStringLiteral("alipay")}});
        QCOMPARE(r.status, 200);
        const QUrl pay(r.json()[QStringLiteral("pay_url")].toString());
        QCOMPARE(pay.scheme(), QStringLiteral("https"));
        QCOMPARE(pay.port(), int(m_backend.port()));
        const QString no = r.json()[QStringLiteral("out_trade_no")].toString();
        QJsonObject newest = m_c->get(QStringLiteral("/api/billing/orders")).json()[QStringLiteral("orders")][0].toObject();
        QCOMPARE(newest[QStringLiteral("out_trade_no")].toString(), no);
        QCOMPARE(newest[QStringLiteral("status")].toString(), QStringLiteral("pending"));
        QCOMPARE(newest[QStringLiteral("amount_fen")].toInt(), 7990);

        // Paying on the mock page marks it paid and lengthens the subscription.
        const int before = m_c->get(QStringLiteral("/api/billing/status")).json()[QStringLiteral("days_left")].toInt();
        Client browser(m_backend);
        const QString page = pay.path() + QLatin1Char('?') + pay.query(QUrl::FullyEncoded);
        QCOMPARE(browser.get(page).status, 200);
        QCOMPARE(browser.postForm(pay.path(), {{QStringLiteral("no"), no}}, false).status, 200);
        newest = m_c->get(QStringLiteral("/api/billing/orders")).json()[QStringLiteral("orders")][0].toObject();
        QCOMPARE(newest[QStringLiteral("status")].toString(), QStringLiteral("paid"));
        QVERIFY(!newest[QStringLiteral("paid_at")].toString().isEmpty());
        QCOMPARE(m_c->get(QStringLiteral("/api/billing/status")).json()[QStringLiteral("days_left")].toInt(), before + 90);
        QCOMPARE(browser.postForm(pay.path(), {{QStringLiteral("no"), QStringLiteral("VT-other")}}, false).status, 404);

        // WeChat Pay: a payment-app link that the console shows as a QR code.
        r = m_c->postJson(QStringLiteral("/api/billing/create_order"),
                          {{QStringLiteral("plan"), QStringLiteral("monthly")}, {QStringLiteral("provider"), QStringLiteral("wechat")}});
        QVERIFY(r.json()[QStringLiteral("code_url")].toString().startsWith(QLatin1String("weixin://")));
        // The console's raw value "xunhu" names the Xunhu channel.
        r = m_c->postJson(QStringLiteral("/api/billing/create_order"),
                          {{QStringLiteral("plan"), QStringLiteral("monthly")}, {QStringLiteral("provider"), QStringLiteral("xunhu")}});
        QCOMPARE(r.status, 200);
        QVERIFY(r.json()[QStringLiteral("pay_url")].toString().startsWith(QLatin1String("https://")));
    }

    void badCheckoutsAreRefused_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("msg");
        QTest::newRow("unknown plan") << QJsonObject{{QStringLiteral("plan"), QStringLiteral("weekly")}, {QStringLiteral("provider"), QStringLiteral("alipay")}} << "套餐不存在";
        QTest::newRow("channel not configured") << QJsonObject{{QStringLiteral("plan"), QStringLiteral("monthly")}, {QStringLiteral("provider"), QStringLiteral("opcpay")}} << "该支付通道未配置";
        QTest::newRow("no channel") << QJsonObject{{QStringLiteral("plan"), QStringLiteral("monthly")}, {QStringLiteral("provider"), QString()}} << "请选择支付方式";
        QTest::newRow("plan not a text") << QJsonObject{{QStringLiteral("plan"), 1}, {QStringLiteral("provider"), QStringLiteral("alipay")}} << "plan须为文本";
    }

    void badCheckoutsAreRefused()
    {
        QFETCH(QJsonObject, body);
        QFETCH(QString, msg);
        const int before = m_c->get(QStringLiteral("/api/billing/orders")).json()[QStringLiteral("orders")].toArray().size();
        const Reply r = m_c->postJson(QStringLiteral("/api/billing/create_order"), body);
        QCOMPARE(r.status, 400);
        QCOMPARE(r.msg(), msg);
        QCOMPARE(m_c->get(QStringLiteral("/api/billing/orders")).json()[QStringLiteral("orders")].toArray().size(), before);
    }
};

QTEST_GUILESS_MAIN(DevBackendBillingTest)
#include "tst_devbackend_billing.moc"
