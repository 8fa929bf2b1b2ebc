// Every record reads its fields by the rule of the endpoint that sends it: the records of the back end by
// the yes-or-y, real-text and scalar-text rule, the operations center's rows by the yes-or-on, trimmed-digits
// and text-or-JSON rule. A field read by the other rule is the fault these cases look for.
#include "AnnouncementModels.h"
#include "BillingModels.h"
#include "CardModels.h"
#include "DashboardModels.h"
#include "InstanceModels.h"
#include "OpsRecords.h"
#include "SecurityModels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

enum class Rule { Records, Sections };

/**
 * The object with each plain value rewritten into a form that its own rule reads as the plain value and the
 * other rule does not: a boolean, a whole number and a text each turn into a text (or a list) on which the two
 * rules part. Nested objects and lists of objects are rewritten alike.
 */
QJsonValue disguised(const QJsonValue &value, Rule rule)
{
    const bool records = rule == Rule::Records;
    switch (value.type()) {
    case QJsonValue::Bool:
        if (records)
            return value.toBool() ? QStringLiteral("y") : QStringLiteral("on");
        return value.toBool() ? QStringLiteral("ON ") : QStringLiteral("y");
    case QJsonValue::Double: {
        const QString digits = QString::number(value.toInteger());
        return records ? digits + QStringLiteral("e0") : u'\t' + digits + u' ';
    }
    case QJsonValue::String: {
        // A text the fixture writes as "" (records) or as a list (sections) comes as a list.
        const QString text = value.toString();
        if (records && text.isEmpty())
            return QJsonArray{QStringLiteral("x")};
        if (!records && text.startsWith(u'['))
            return QJsonDocument::fromJson(text.toUtf8()).array();
        return value;
    }
    case QJsonValue::Array: {
        QJsonArray array;
        for (const QJsonValue &element : value.toArray())
            array.append(disguised(element, rule));
        return array;
    }
    case QJsonValue::Object: {
        QJsonObject object;
        const QJsonObject plain = value.toObject();
        for (auto it = plain.begin(); it != plain.end(); ++it)
            object.insert(it.key(), disguised(it.value(), rule));
        return object;
    }
    default: return value;
    }
}

/// "" when the record reads the disguised object as it reads the plain one, else what went wrong.
using Check = QString (*)(const QJsonObject &plain, const QJsonObject &disguised);

template<typename Record> QString sameRecord(const QJsonObject &plain, const QJsonObject &disguised)
{
    const Record expected = Record::fromJson(plain);
    if (expected == Record::fromJson(QJsonObject()))
        return QStringLiteral("the fixture reads as an empty record");
    return Record::fromJson(disguised) == expected ? QString() : QStringLiteral("a field read by the other rule");
}

} // namespace

Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(Rule)

class TestRecordsRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fieldsReadTheirEndpointsRule_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<Check>("check");
        QTest::addColumn<QByteArray>("plain");
        // Whole numbers are not 0 and texts of the records are "", so that each disguise parts the rules.
        const auto records = [](const char *name, Check check, const char *plain) {
            QTest::newRow(name) << Rule::Records << check << QByteArray(plain);
        };
        const auto sections = [](const char *name, Check check, const char *plain) {
            QTest::newRow(name) << Rule::Sections << check << QByteArray(plain);
        };
        // clang-format off
        records("card", sameRecord<Card>, R"({"id": 1, "key": "", "status": "", "duration_unit": "", "duration_value": 2,
            "unbind_count": 3, "hwid": "", "expire_date": "", "first_ip": "", "software": "", "last_seen_at": "",
            "remarks": "", "banned_at": ""})");
        records("card counts", sameRecord<CardStatusCounts>,
                R"({"counts": {"unused": 1, "used": 2, "expired": 3, "banned": 4, "all": 10}})");
        records("instance", sameRecord<Instance>, R"({"id": 1, "name": "", "instance_id": "", "version": "",
            "access_count": 2, "strategy": "", "maintenance_mode": true, "secret_key": "", "encrypt_enabled": false,
            "update_content": "", "maintenance_message": ""})");
        records("instance lookup", sameRecord<InstanceLookupResponse>,
                R"({"items": [{"id": 3, "name": "", "instance_id": ""}, {"id": 4, "name": ""}]})");
        records("announcement", sameRecord<Announcement>,
                R"({"id": 5, "title": "", "is_active": true, "software_name": "", "content": ""})");
        records("dashboard stats", sameRecord<DashboardStats>, R"({"total_cards": 1, "active_cards": 2,
            "online_cards": 3, "total_software": 4, "total_users": 5, "today_access": 6})");
        records("unread count", sameRecord<UnreadCount>, R"({"count": 7})");
        records("update", sameRecord<AppUpdateInfo>, R"({"client": "", "has_update": true, "force_update": false,
            "latest_version": "", "current_version": "", "update_url": "", "update_content": "", "min_version": "",
            "pushed_at": "", "sha256": ""})");
        records("subscription", sameRecord<SubscriptionStatus>,
                R"({"active": true, "on_trial": false, "plan": "", "expires_at": "", "days_left": 30})");
        records("catalog", sameRecord<BillingCatalog>, R"({"plans": [{"plan": "", "label": "", "price_fen": 990,
            "days": 30, "tag": ""}], "wechat_configured": true, "alipay_configured": false,
            "xunhupay_configured": true, "opcpay_configured": false, "default_provider": "",
            "shop": {"enabled": true, "url": "", "label": "", "note": ""}})");
        records("orders", sameRecord<OrdersEnvelope>, R"({"orders": [{"out_trade_no": "", "plan": "",
            "amount_fen": 990, "status": "", "created_at": "", "paid_at": ""}]})");
        records("security summary", sameRecord<SecuritySnapshot>, R"({"banned_ips": 1, "banned_hwids": 2,
            "banned_cards": 3, "incidents_window": 4, "incidents_critical": 5, "incidents_7d": 6, "window_hours": 72,
            "top_reasons": [{"reason_code": "", "label": "", "count": 8}], "recent": [{"id": 9, "timestamp": "",
            "reason_code": "", "reason_label": "", "severity": "", "action_label": "", "ip": "", "hwid": "",
            "card_key_masked": "", "software_name": "", "detail": ""}]})");
        records("security page", sameRecord<SecurityPage>,
                R"({"total": 1, "page": 2, "size": 3, "items": [{"id": 9, "reason_code": ""}]})");
        sections("sub-account", sameRecord<OpsSubAccount>, R"({"id": 12, "username": "[1]", "is_active": true})");
        sections("sub-account disabled", sameRecord<OpsSubAccount>, R"({"id": 12, "is_active": false})");
        sections("grantable instance", sameRecord<OpsGrantableInstance>, R"({"id": 3, "name": "[1]"})");
        sections("verify log", sameRecord<OpsVerifyLog>, R"({"id": 1, "result": "[1]", "outcome_label": "[2]",
            "software_name": "[3]", "timestamp": "[4]", "reason_display": "[5]", "card_key_masked": "[6]",
            "ip": "[7]"})");
        sections("order", sameRecord<OpsOrder>, R"({"id": 1, "order_no_display": "[1]", "out_trade_no": "[2]",
            "amount_display": "[3]", "status": "[4]", "status_label": "[5]", "owner_username": "[6]", "owner_id": 2,
            "plan_label": "[7]", "provider_label": "[8]", "paid_at": "[9]", "created_at": "[10]"})");
        sections("tenant", sameRecord<OpsTenant>, R"({"id": 1, "username": "[1]", "is_active": true,
            "sub_active": false, "software_limit": "[2]", "daily_card_limit": "[3]", "software_count": 4,
            "sub_days_left": 5})");
        sections("tenant banned, subscribed", sameRecord<OpsTenant>,
                 R"({"id": 1, "is_active": false, "sub_active": true})");
        sections("redemption code", sameRecord<OpsRedemptionCode>, R"({"id": 41, "code": "[1]", "status": "[2]"})");
        sections("blacklist entry", sameRecord<OpsBlacklistEntry>,
                 R"({"id": 5, "device_fp": "[1]", "reason": "[2]"})");
        // clang-format on
    }
    void fieldsReadTheirEndpointsRule()
    {
        QFETCH(Rule, rule);
        QFETCH(Check, check);
        QFETCH(QByteArray, plain);
        QJsonParseError error{};
        const QJsonObject object = QJsonDocument::fromJson(plain, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QCOMPARE(check(object, disguised(object, rule).toObject()), QString());
    }
};

QTEST_GUILESS_MAIN(TestRecordsRules)
#include "tst_records_rules.moc"
