/*
 * Loads a small inline QML component and uses its bindings as probes for the C++ records. Records
 * are built from JSON or filled in directly, wrapped in a QVariant and assigned to the var
 * properties of the root object; the readonly properties then re-evaluate and are read back from
 * C++. The component must be created before any record is assigned, so its bindings have to cope
 * with unset inputs first.
 */
#include "BillingModels.h"
#include "CardModels.h"
#include "InstanceModels.h"
#include "SecurityModels.h"

#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <limits>

/// The records reach QML as value types: their properties, derived texts, enumerations and nested lists.
class TestRecordsQml : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsRecordsFromQml()
    {
        // Declared first so that it is destroyed last, after the component and the root object
        // that depend on it.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // Each binding on a record tests its input before use, because all the var properties are
        // still undefined when the object is created.
        component.setData(R"(
            import QtQuick
            import Vantrel
            QtObject {
                property var card
                property var catalog
                property var lookup
                readonly property string duration: card ? card.durationLabel : ""
                readonly property string key: card ? card.key : ""
                readonly property string secondPlan: catalog ? catalog.plans[1].label : ""
                readonly property bool preferredIsAlipay: catalog ? catalog.preferredProvider === PaymentProvider.Alipay : false
                readonly property string shopUrl: catalog ? catalog.shop.url : ""
                readonly property string firstName: lookup && lookup.items.length > 0 ? lookup.items[0].name : ""
                readonly property int used: CardStatus.Used
                readonly property int remarks: CardCommand.SetRemarks
                readonly property string compact: Formatters.compact(12345)
                property var snapshot
                property var status
                readonly property string counts: snapshot ? [snapshot.bannedIPsText, snapshot.bannedHWIDsText,
                    snapshot.bannedCardsText, snapshot.incidentsWindowText, snapshot.incidents7dText].join("|") : ""
                readonly property string daysLeft: status ? status.daysLeftText : ""
            })",
                          QUrl(QStringLiteral("qrc:/tst_records_qml.qml")));
        // create() hands ownership to the caller, hence the unique_ptr; it returns null when the
        // QML does not compile, and the next check then prints the reason.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));

        // Malformed JSON yields an empty object here and raises no error, so a typo in a fixture
        // shows up as wrong values in the comparisons further down.
        const auto object = [](const char *text) { return QJsonDocument::fromJson(text).object(); };
        root->setProperty("card", QVariant::fromValue(Card::fromJson(
                                      object(R"({"key": "K1", "duration_unit": "day", "duration_value": 3})"))));
        // The list has two plans because the QML reads plans[1], which proves that a nested list
        // can be indexed and its elements' properties read.
        root->setProperty(
            "catalog",
            QVariant::fromValue(BillingCatalog::fromJson(object(
                R"({"plans": [{"label": "月付"}, {"label": "年付"}], "wechat_configured": true, "alipay_configured": true,
                "default_provider": "alipay", "shop": {"url": "shop"}})"))));
        root->setProperty("lookup", QVariant::fromValue(InstanceLookupResponse::fromJson(
                                        object(R"({"items": [{"id": 2, "name": "甲"}]})"))));

        // The label is derived from two fields: the value 3 and the unit "day" give "3 天".
        QCOMPARE(root->property("duration").toString(), QStringLiteral("3 天"));
        QCOMPARE(root->property("key").toString(), QStringLiteral("K1"));
        QCOMPARE(root->property("secondPlan").toString(), QStringLiteral("年付"));
        QVERIFY(root->property("preferredIsAlipay").toBool());
        QCOMPARE(root->property("shopUrl").toString(), QStringLiteral("shop"));
        QCOMPARE(root->property("firstName").toString(), QStringLiteral("甲"));
        QCOMPARE(root->property("used").toInt(), int(CardStatus::Used));
        QCOMPARE(root->property("remarks").toInt(), int(CardCommand::SetRemarks));
        // 12345 divided by 10000 is 1.2345, shown with one decimal.
        QCOMPARE(root->property("compact").toString(), QStringLiteral("1.2万"));

        // Counts a JavaScript number cannot hold reach the screen digit for digit.
        SecuritySnapshot snapshot;
        // This is 2^53 + 1, the first whole number a double cannot represent; passed through a
        // JavaScript number it would end in 2 instead of 3.
        snapshot.bannedIPs = 9007199254740993;
        snapshot.bannedHWIDs = std::numeric_limits<qint64>::max();
        // A negative count and a zero are shown as they are, neither hidden nor replaced by an
        // empty text.
        snapshot.bannedCards = -1;
        snapshot.incidentsWindow = 0;
        snapshot.incidents7d = 12;
        root->setProperty("snapshot", QVariant::fromValue(snapshot));
        QCOMPARE(root->property("counts").toString(), QStringLiteral("9007199254740993|9223372036854775807|-1|0|12"));
        SubscriptionStatus status;
        // The lowest qint64 has no positive counterpart, so a formatter that negated the value
        // before writing its digits would overflow on it.
        status.daysLeft = std::numeric_limits<qint64>::min();
        root->setProperty("status", QVariant::fromValue(status));
        QCOMPARE(root->property("daysLeft").toString(), QStringLiteral("-9223372036854775808"));
    }
};

QTEST_MAIN(TestRecordsQml)
#include "tst_records_qml.moc"
