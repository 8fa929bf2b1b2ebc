/*
 * Decodes billing replies, recorded or written inline, through the fromJson of their record types
 * and compares the resulting fields and derived answers with literals. A slot ending in _data
 * fills a table, and Qt Test runs the slot of the same name once per row, so the column names and
 * types must agree with the QFETCH lines there. A bad part inside an object is expected to fall
 * back to an empty value, while a reply that is not an object must throw DecodingError. The slots
 * share no state and can run in any order.
 */
#include "BillingModels.h"

#include "APIError.h"
#include "JsonFixture.h"
#include "RecordedReplies.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

using Providers = QList<PaymentProvider::Value>;

} // namespace

/// The subscription, the renewal catalog with its channels, and the orders.
class TestRecordsBilling : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void subscriptionStatus()
    {
        // The literals below mirror the recorded reply, so recording it again means updating them
        // together.
        const SubscriptionStatus s = SubscriptionStatus::fromJson(
            recorded::json(QStringLiteral("billing_status.json")));
        QVERIFY(s.active);
        QVERIFY(!s.onTrial);
        QCOMPARE(s.daysLeft, qint64(30));
        QCOMPARE(s.plan, QString()); // not the "-" of the value before loading
        QCOMPARE(s.expiresAt, QStringLiteral("2024-06-01T00:00:00Z"));
        // The dash has to stay with unknown(): if it leaked into a decoded record, the plan check
        // above would fail.
        QCOMPARE(SubscriptionStatus::unknown().plan, QStringLiteral("-"));
        // An empty array is valid JSON, so it is the wrong outermost type that must be refused
        // here.
        QVERIFY_THROWS_EXCEPTION(DecodingError, (void)SubscriptionStatus::fromJson(json("[]")));
    }

    void catalogNestedParts()
    {
        const BillingCatalog c = BillingCatalog::fromJson(recorded::json(QStringLiteral("billing_plans.json")));
        // List equality covers the order as well as the fields: monthly comes first, and its last
        // field must be empty.
        QCOMPARE(c.plans, (QList<BillingPlan>{{"monthly", "月付", 990, 30, ""}, {"yearly", "年付", 9900, 365, "省"}}));
        QCOMPARE(c.shop, (ShopInfo{true, "https://shop.example/buy", "商店", "3"}));
        QCOMPARE(c.availableProviders(), (Providers{PaymentProvider::Wechat, PaymentProvider::Alipay}));
        // The optional keeps "not stated" apart from false; the opcpayRenewable rows cover all
        // three states.
        QCOMPARE(c.opcpayRenewable, std::optional(true));
        QCOMPARE(c.defaultProvider, QString()); // not the "alipay" of the value before loading
        // An empty default names no channel, which leaves the first configured one, Wechat.
        QCOMPARE(c.preferredProvider(), std::optional(PaymentProvider::Wechat));
    }

    void catalogFallbacks_data()
    {
        QTest::addColumn<QByteArray>("text");
        // clang-format off
        QTest::newRow("no keys") << QByteArray("{}");
        QTest::newRow("nulls") << QByteArray(R"({"plans": null, "shop": null})");
        // The 3 spoils the whole list although a proper object precedes it: plans are taken
        // together or not at all.
        QTest::newRow("one bad plan empties the list, text shop") << QByteArray(R"({"plans": [{"plan": "monthly"}, 3], "shop": "x"})");
        QTest::newRow("plans not a list, shop a list") << QByteArray(R"({"plans": {"plan": "monthly"}, "shop": []})");
        // clang-format on
    }
    void catalogFallbacks()
    {
        QFETCH(QByteArray, text);
        // An exception would fail the row, so this also checks that bad members do not cost the
        // rest of the catalog.
        const BillingCatalog c = BillingCatalog::fromJson(json(text));
        QVERIFY(c.plans.isEmpty());
        QCOMPARE(c.shop, ShopInfo::empty());
    }

    // Just the JSON booleans count as an answer. The text "true" and the number 1 leave it open,
    // unlike the configured flags in providers_data, which accept "1", "y" and 1.
    void opcpayRenewable_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QVariant>("expected");
        // clang-format off
        QTest::newRow("true") << QByteArray("true") << QVariant(true);
        QTest::newRow("false") << QByteArray("false") << QVariant(false);
        QTest::newRow("text") << QByteArray(R"("true")") << QVariant();
        QTest::newRow("number") << QByteArray("1") << QVariant();
        QTest::newRow("null") << QByteArray("null") << QVariant();
        // clang-format on
    }
    void opcpayRenewable()
    {
        QFETCH(QByteArray, value);
        QFETCH(QVariant, expected);
        // The value is spliced in as raw JSON, so a text row brings its own quotes and gives
        // {"opcpay_renewable": "true"}.
        const BillingCatalog c = BillingCatalog::fromJson(json(R"({"opcpay_renewable": )" + value + "}"));
        // QVariant() and QVariant(false) differ, so an open answer reported as false would fail.
        QCOMPARE(c.opcpayRenewableForQml(), expected);
    }

    // The rule under test: the default wins if it is exactly the raw value of a configured
    // channel; otherwise the first available channel is preferred, and with none available there
    // is no preference.
    void providers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Providers>("available");
        QTest::addColumn<QVariant>("preferred"); // invalid: none
        // clang-format off
        QTest::newRow("default names a channel")
            << QByteArray(R"({"wechat_configured": true, "alipay_configured": true, "default_provider": "alipay"})")
            << Providers{PaymentProvider::Wechat, PaymentProvider::Alipay} << QVariant(int(PaymentProvider::Alipay));
        QTest::newRow("default names no channel")
            << QByteArray(R"({"wechat_configured": true, "alipay_configured": true, "default_provider": "paypal"})")
            << Providers{PaymentProvider::Wechat, PaymentProvider::Alipay} << QVariant(int(PaymentProvider::Wechat));
        // Expecting Wechat is what proves the point: a comparison that ignored case would pick
        // Alipay.
        QTest::newRow("default is case-sensitive")
            << QByteArray(R"({"wechat_configured": true, "alipay_configured": true, "default_provider": "Alipay"})")
            << Providers{PaymentProvider::Wechat, PaymentProvider::Alipay} << QVariant(int(PaymentProvider::Wechat));
        // "wechat" is a valid raw value, but its flag is absent, so the preference must move to a
        // channel that is on offer.
        QTest::newRow("default names an unconfigured channel")
            << QByteArray(R"({"opcpay_configured": "1", "default_provider": "wechat"})")
            << Providers{PaymentProvider::Opcpay} << QVariant(int(PaymentProvider::Opcpay));
        QTest::newRow("nothing configured") << QByteArray(R"({"default_provider": "alipay"})") << Providers{} << QVariant();
        // The flag's key says xunhupay while default_provider says xunhu; both must lead to the
        // same channel.
        QTest::newRow("xunhu from its back-end key")
            << QByteArray(R"({"xunhupay_configured": true, "default_provider": "xunhu"})")
            << Providers{PaymentProvider::Xunhu} << QVariant(int(PaymentProvider::Xunhu));
        QTest::newRow("key after the raw value is ignored") << QByteArray(R"({"xunhu_configured": true})") << Providers{} << QVariant();
        // The flags stand in the reverse of the expected order, so the result cannot simply follow
        // the text.
        QTest::newRow("fixed order")
            << QByteArray(R"({"opcpay_configured": true, "xunhupay_configured": true, "alipay_configured": "y", "wechat_configured": 1})")
            << Providers{PaymentProvider::Wechat, PaymentProvider::Alipay, PaymentProvider::Xunhu, PaymentProvider::Opcpay}
            << QVariant(int(PaymentProvider::Wechat));
        // clang-format on
    }
    void providers()
    {
        QFETCH(QByteArray, text);
        QFETCH(Providers, available);
        QFETCH(QVariant, preferred);
        const BillingCatalog c = BillingCatalog::fromJson(json(text));
        QCOMPARE(c.availableProviders(), available);
        // Must be checked before toInt(), which returns 0 for an invalid QVariant and would pass
        // for a channel number.
        if (preferred.isValid())
            QCOMPARE(c.preferredProvider(), std::optional(PaymentProvider::Value(preferred.toInt())));
        else
            QCOMPARE(c.preferredProvider(), std::nullopt);
    }

    void emptyCatalogPrefersNothing()
    {
        const BillingCatalog c = BillingCatalog::empty();
        // A default name alone makes no channel available, so the preference below stays empty.
        QCOMPARE(c.defaultProvider, QStringLiteral("alipay"));
        QVERIFY(c.availableProviders().isEmpty());
        QCOMPARE(c.preferredProvider(), std::nullopt);
    }

    void providerRawValues()
    {
        const QStringList raws{"wechat", "alipay", "xunhu", "opcpay"};
        const QList<PaymentProvider::Value> cases = PaymentProvider::allCases();
        // A failed QCOMPARE leaves the slot, so the loop cannot index past the end of raws when a
        // case is added.
        QCOMPARE(cases.size(), raws.size());
        for (qsizetype i = 0; i < cases.size(); ++i) {
            QCOMPARE(PaymentProvider::rawValue(cases[i]), raws[i]);
            QCOMPARE(PaymentProvider::fromRaw(raws[i]), std::optional(cases[i]));
        }
        // This word belongs to the key of the configured flag and must not be taken for a raw
        // value.
        QCOMPARE(PaymentProvider::fromRaw(QStringLiteral("xunhupay")), std::nullopt);
    }

    // Known words match whatever their case; anything else comes back unchanged.
    void orderStatusLabel_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        // clang-format off
        QTest::newRow("PAID") << "PAID" << "已支付";
        QTest::newRow("pending") << "pending" << "待支付";
        QTest::newRow("created") << "Created" << "已创建";
        QTest::newRow("failed") << "failed" << "失败";
        QTest::newRow("cancelled") << "cancelled" << "已取消";
        QTest::newRow("Canceled") << "Canceled" << "已取消";
        QTest::newRow("expired") << "expired" << "已过期";
        QTest::newRow("EXPIRED") << "EXPIRED" << "已过期";
        // The capital must survive: lowercasing for the lookup may not show in the label.
        QTest::newRow("other word kept") << "Refunded" << "Refunded";
        // The leading space prevents a match, so the text is returned with it.
        QTest::newRow("untrimmed kept") << " paid" << " paid";
        // clang-format on
    }
    void orderStatusLabel()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        BillingOrder o;
        o.status = status;
        QCOMPARE(o.statusLabel(), label);
    }

    void ordersEnvelope_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<BillingOrder>>("expected");
        // clang-format off
        QTest::newRow("orders") << recorded::bytes(QStringLiteral("billing_orders.json"))
                                << QList<BillingOrder>{{"20240501001", "monthly", 990, "paid", "2024-05-01 08:00:00", ""}};
        QTest::newRow("null") << QByteArray(R"({"orders": null})") << QList<BillingOrder>{};
        QTest::newRow("missing") << QByteArray("{}") << QList<BillingOrder>{};
        // The first element would decode by itself, yet the "b" empties the list, as with the
        // plans of the catalog.
        QTest::newRow("one bad element") << QByteArray(R"({"orders": [{"out_trade_no": "a"}, "b"]})") << QList<BillingOrder>{};
        // clang-format on
    }
    void ordersEnvelope()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<BillingOrder>, expected);
        QCOMPARE(OrdersEnvelope::fromJson(json(text)).orders, expected);
    }

    // Falling back to an empty list is for a missing or null member; a bare list of orders is
    // refused outright.
    void envelopeMustBeAnObject()
    {
        QVERIFY_THROWS_EXCEPTION(DecodingError, (void)OrdersEnvelope::fromJson(json(R"([{"out_trade_no": "a"}])")));
        QVERIFY_THROWS_EXCEPTION(DecodingError, (void)BillingCatalog::fromJson(json(R"("plans")")));
    }
};

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestRecordsBilling)
#include "tst_records_billing.moc"
