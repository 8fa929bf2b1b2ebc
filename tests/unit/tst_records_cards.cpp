/*
 * Decodes cards, instances, status counts and instance lookups from short inline JSON and compares
 * the fields and the labels derived from them; the status and command enums are checked by turning
 * raw values into cases and back. Inside an object, reading is lenient about numbers sent as text,
 * placeholder words and flags, but a reply that is not an object must throw DecodingError. Most
 * tests pair a _data slot, which lists the inputs, with a slot of the same name that runs once per
 * row. The slots share no state, so their order does not matter.
 */
#include "CardModels.h"
#include "InstanceModels.h"

#include "APIError.h"
#include "JsonFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

/// Cards, their states and commands, instances and the short instance list.
class TestRecordsCards : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodesCard()
    {
        // Collects the odd forms a field may arrive in: numbers as text, a whole number written
        // 2.0, and words that stand for no value ("None", "null", "-"). The unknown key at the end
        // must not disturb the rest.
        const Card c = Card::fromJson(json(R"({
            "id": "17", "key": "  KEY-1 ", "status": "Used", "duration_unit": " day ", "duration_value": "30",
            "unbind_count": 2.0, "hwid": "None", "expire_date": "2024-06-01 00:00:00", "first_ip": "-",
            "software": " 主程序 ", "software_name": "ignored", "last_seen_at": null, "remarks": " VIP ",
            "banned_at": "null", "extra": [1, 2]})"));
        QCOMPARE(c.id, qint64(17));
        // The key keeps its outer spaces, while the unit, software and remarks below are expected
        // trimmed.
        QCOMPARE(c.key, QStringLiteral("  KEY-1 "));
        // Kept as sent, capital included, even though CardStatus::fromRaw refuses "Used".
        QCOMPARE(c.status, QStringLiteral("Used"));
        QCOMPARE(c.durationUnit, QStringLiteral("day"));
        QCOMPARE(c.durationValue, qint64(30));
        QCOMPARE(c.unbindCount, qint64(2));
        QCOMPARE(c.hwid, QString());
        QCOMPARE(c.expireDate, QStringLiteral("2024-06-01 00:00:00"));
        QCOMPARE(c.firstIP, QString());
        // With both keys present, software wins over software_name.
        QCOMPARE(c.softwareName, QStringLiteral("主程序"));
        // A JSON null and the text "null", used for banned_at below, must both end as an empty
        // string.
        QCOMPARE(c.lastSeenAt, QString());
        QCOMPARE(c.remarks, QStringLiteral("VIP"));
        QCOMPARE(c.bannedAt, QString());
    }

    void emptyObjectGivesEmptyRecords()
    {
        // A missing key has to leave the same value as a default-made record, so a new field whose
        // default differs from its decoded fallback shows up here if operator== compares it.
        QCOMPARE(Card::fromJson(json("{}")), Card());
        QCOMPARE(Instance::fromJson(json("{}")), Instance());
        QCOMPARE(CardStatusCounts::fromJson(json("{}")), CardStatusCounts());
    }

    void refusesWhatIsNotAnObject_data()
    {
        QTest::addColumn<QByteArray>("text");
        // clang-format off
        QTest::newRow("array") << QByteArray(R"([{"id": 1}])");
        QTest::newRow("string") << QByteArray(R"("card")");
        QTest::newRow("number") << QByteArray("3");
        // Null is tolerated as the value of a field, but not as the whole reply.
        QTest::newRow("null") << QByteArray("null");
        // clang-format on
    }
    void refusesWhatIsNotAnObject()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, (void)Card::fromJson(json(text)));
        QVERIFY_THROWS_EXCEPTION(DecodingError, (void)Instance::fromJson(json(text)));
        QVERIFY_THROWS_EXCEPTION(DecodingError, (void)CardStatusCounts::fromJson(json(text)));
        // A bare list of instances is refused too: a list has to come under the items key.
        QVERIFY_THROWS_EXCEPTION(DecodingError, (void)InstanceLookupResponse::fromJson(json(text)));
    }

    // A positive value with a unit reads as number and unit. The unit "permanent", an empty unit
    // or a value of 0 or less gives the permanent label instead.
    void durationLabel_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("label");
        // clang-format off
        QTest::newRow("permanent ignores value") << QByteArray(R"({"duration_unit": "permanent", "duration_value": 30})") << "永久";
        QTest::newRow("30 days") << QByteArray(R"({"duration_unit": "day", "duration_value": 30})") << "30 天";
        // Zero days means no limit here, so the label must not read as a card that lasts no time.
        QTest::newRow("day with 0") << QByteArray(R"({"duration_unit": "day", "duration_value": 0})") << "永久";
        QTest::newRow("negative value") << QByteArray(R"({"duration_unit": "month", "duration_value": -1})") << "永久";
        QTest::newRow("8 hours") << QByteArray(R"({"duration_unit": "hour", "duration_value": 8})") << "8 小时";
        QTest::newRow("months") << QByteArray(R"({"duration_unit": "month", "duration_value": "3"})") << "3 月";
        // A unit without a translation is shown as sent, which keeps the number meaningful.
        QTest::newRow("unknown unit kept") << QByteArray(R"({"duration_unit": "week", "duration_value": 2})") << "2 week";
        // Decoding turns the placeholder into an empty unit, and a 5 without a unit would say
        // nothing, so the value is dropped.
        QTest::newRow("placeholder unit") << QByteArray(R"({"duration_unit": "null", "duration_value": 5})") << "永久";
        // Units match by exact case. "Permanent" is therefore an unknown unit, and the 1 is
        // printed before it.
        QTest::newRow("capitalised unit is not permanent")
            << QByteArray(R"({"duration_unit": "Permanent", "duration_value": 1})") << "1 Permanent";
        // clang-format on
    }
    void durationLabel()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, label);
        // Goes through fromJson instead of setting the fields, because the placeholder row depends
        // on what decoding does to the unit.
        QCOMPARE(Card::fromJson(json(text)).durationLabel(), label);
    }

    void cardStatusRawValues()
    {
        const QStringList raws{"all", "unused", "used", "expired", "banned"};
        const QList<CardStatus::Value> cases = CardStatus::allCases();
        // Stops the slot on a mismatch, before the loop uses an index of cases on raws.
        QCOMPARE(cases.size(), raws.size());
        for (qsizetype i = 0; i < cases.size(); ++i) {
            QCOMPARE(CardStatus::rawValue(cases[i]), raws[i]);
            // The way back matters as well: two cases sharing one raw value would pass the line
            // above only if raws repeated it, and would fail here.
            QCOMPARE(CardStatus::fromRaw(raws[i]), std::optional(cases[i]));
        }
        // Raw values match exactly, with no allowance for case or for the space tried next.
        QCOMPARE(CardStatus::fromRaw(QStringLiteral("Used")), std::nullopt);
        QCOMPARE(CardStatus::fromRaw(QStringLiteral(" used")), std::nullopt);
        QCOMPARE(CardStatus::label(CardStatus::Used), QStringLiteral("已使用"));
        QCOMPARE(CardStatus::colorName(CardStatus::Banned), QStringLiteral("negative"));
    }

    // The raw words are written out here instead of being derived from the case names, so renaming
    // a case cannot silently change them. Of these commands, the three that set something take a
    // value.
    void cardCommands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("takesValue");
        // clang-format off
        QTest::newRow("activate") << int(CardCommand::Activate) << "activate" << "启用卡密" << false;
        QTest::newRow("deactivate") << int(CardCommand::Deactivate) << "deactivate" << "停用卡密" << false;
        QTest::newRow("delete") << int(CardCommand::Delete) << "delete" << "删除卡密" << false;
        QTest::newRow("banFirstIP") << int(CardCommand::BanFirstIP) << "ban_first_ip" << "封禁首次 IP" << false;
        QTest::newRow("resetHWID") << int(CardCommand::ResetHWID) << "reset_hwid" << "重置机器码" << false;
        QTest::newRow("setRemarks") << int(CardCommand::SetRemarks) << "set_remarks" << "批量设置备注" << true;
        QTest::newRow("setUnbindLimit") << int(CardCommand::SetUnbindLimit) << "set_unbind_limit" << "设置解绑上限" << true;
        QTest::newRow("setUnbindCount") << int(CardCommand::SetUnbindCount) << "set_unbind_count" << "设置已解绑次数" << true;
        // clang-format on
    }
    void cardCommands()
    {
        QFETCH(int, command);
        QFETCH(QString, raw);
        QFETCH(QString, title);
        QFETCH(bool, takesValue);
        // The table carries the command as an int; this restores the enum that the calls below
        // expect.
        const auto c = CardCommand::Value(command);
        QCOMPARE(CardCommand::rawValue(c), raw);
        QCOMPARE(CardCommand::fromRaw(raw), std::optional(c));
        QCOMPARE(CardCommand::title(c), title);
        QCOMPARE(CardCommand::takesValue(c), takesValue);
        // For example, ban_first_ip is known but BAN_FIRST_IP must give no command.
        QCOMPARE(CardCommand::fromRaw(raw.toUpper()), std::nullopt);
    }

    void statusCounts_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The aggregate order is unused, used, expired, banned, all. The last row shows it: 1,
        // "2", 3.0, true and "7" become 1, 2, 3, 1, 7.
        QTest::addColumn<CardStatusCounts>("expected");
        // clang-format off
        QTest::newRow("nested only all") << QByteArray(R"({"counts": {"all": 5}})") << CardStatusCounts{0, 0, 0, 0, 5};
        // The two levels are not merged: once counts is an object, the outer used of 3 is ignored
        // and used stays 0.
        QTest::newRow("nested wins over top level")
            << QByteArray(R"({"all": 7, "used": 3, "counts": {"all": 5}})") << CardStatusCounts{0, 0, 0, 0, 5};
        QTest::newRow("top level") << QByteArray(R"({"all": 7})") << CardStatusCounts{0, 0, 0, 0, 7};
        // Text in counts is no object, so the top level is read instead, where "4" still counts as
        // a number.
        QTest::newRow("counts is text") << QByteArray(R"({"counts": "x", "unused": "4", "all": 9})")
                                        << CardStatusCounts{4, 0, 0, 0, 9};
        // A null counts is treated like a missing one, so the outer banned of 2 is found.
        QTest::newRow("counts is null") << QByteArray(R"({"counts": null, "banned": 2})") << CardStatusCounts{0, 0, 0, 2, 0};
        QTest::newRow("all five, tolerant") << QByteArray(R"({"counts": {"unused": 1, "used": "2", "expired": 3.0, "banned": true, "all": "7"}})")
                                            << CardStatusCounts{1, 2, 3, 1, 7};
        // clang-format on
    }
    void statusCounts()
    {
        QFETCH(QByteArray, text);
        QFETCH(CardStatusCounts, expected);
        QCOMPARE(CardStatusCounts::fromJson(json(text)), expected);
    }

    void decodesInstance()
    {
        // Trimming differs by field: the instance id and secret key lose their outer spaces, while
        // the name and the two message texts keep theirs.
        const Instance i = Instance::fromJson(json(R"({
            "id": 4, "name": " 工具 ", "instance_id": " 1001 ", "version": "null", "access_count": "12345",
            "strategy": "file_distribution", "maintenance_mode": "y", "secret_key": " sk ", "encrypt_enabled": 1,
            "update_content": "  修复\n", "maintenance_message": " 维护中 "})"));
        QCOMPARE(i.id, qint64(4));
        QCOMPARE(i.name, QStringLiteral(" 工具 "));
        QCOMPARE(i.instanceID, QStringLiteral("1001"));
        QCOMPARE(i.version, QString());
        QCOMPARE(i.accessCount, qint64(12345));
        QCOMPARE(i.strategyLabel(), QStringLiteral("文件分发"));
        QVERIFY(i.maintenanceMode);
        QCOMPARE(i.secretKey, QStringLiteral("sk"));
        QVERIFY(i.encryptEnabled);
        // In the raw string above, \n is JSON's own escape; parsing turns it into the line break
        // that this literal holds, and neither it nor the indentation may be trimmed.
        QCOMPARE(i.updateContent, QStringLiteral("  修复\n"));
        QCOMPARE(i.maintenanceMessage, QStringLiteral(" 维护中 "));
    }

    // No strategy, whether null or a placeholder word, reads as the general one. Known words match
    // by exact case, and others are shown as sent.
    void strategyLabel_data()
    {
        QTest::addColumn<QByteArray>("strategy");
        QTest::addColumn<QString>("label");
        // clang-format off
        QTest::newRow("general") << QByteArray(R"("general")") << "通用验证";
        QTest::newRow("file distribution") << QByteArray(R"("file_distribution")") << "文件分发";
        QTest::newRow("null") << QByteArray("null") << "通用验证";
        QTest::newRow("placeholder") << QByteArray(R"("None")") << "通用验证";
        QTest::newRow("capitalised kept") << QByteArray(R"("General")") << "General";
        // clang-format on
    }
    void strategyLabel()
    {
        QFETCH(QByteArray, strategy);
        QFETCH(QString, label);
        // The strategy is inserted as raw JSON, which is why the text rows carry their own quotes
        // and the null row has none.
        QCOMPARE(Instance::fromJson(json(R"({"strategy": )" + strategy + "}")).strategyLabel(), label);
    }

    void maintenanceFlag_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("on");
        // The JSON text itself names the row, quotes included, so the text "1" and the number 1
        // stay separate cases.
        for (const char *v : {R"("y")", R"("1")", R"("yes")", "true", "1"})
            QTest::newRow(v) << QByteArray(v) << true;
        // "n" and "0" are non-empty texts, so a check that took any text for on would fail here.
        for (const char *v : {R"("n")", R"("0")", "0", "null"})
            QTest::newRow(v) << QByteArray(v) << false;
    }
    void maintenanceFlag()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, on);
        QCOMPARE(Instance::fromJson(json(R"({"maintenance_mode": )" + value + "}")).maintenanceMode, on);
    }

    // A list with entries is the answer. If it is missing, null or empty, the reply itself counts
    // as the one instance, provided its id is not 0.
    void instanceLookup_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<InstanceRef>>("expected");
        // clang-format off
        QTest::newRow("items") << QByteArray(R"({"items": [{"id": 3, "name": "A", "instance_id": "x"}, {"id": "4", "name": "B"}]})")
                               << QList<InstanceRef>{{3, "A"}, {4, "B"}};
        // The entry without an id stays in as 0: the check for a zero id applies to the reply's
        // own id, not to list entries.
        QTest::newRow("items keep order and zero ids") << QByteArray(R"({"items": [{"id": 9}, {"name": "N"}]})")
                                                       << QList<InstanceRef>{{9, ""}, {0, "N"}};
        QTest::newRow("reply names one instance") << QByteArray(R"({"id": 9, "name": "B"})") << QList<InstanceRef>{{9, "B"}};
        QTest::newRow("null items, own id") << QByteArray(R"({"items": null, "id": "9", "name": "B"})")
                                            << QList<InstanceRef>{{9, "B"}};
        QTest::newRow("empty items, own id") << QByteArray(R"({"items": [], "id": 9, "name": "B"})") << QList<InstanceRef>{{9, "B"}};
        // The reply's own 9 must not be appended once the list has an entry, so the result is
        // instance 3 alone.
        QTest::newRow("own id ignored beside a list") << QByteArray(R"({"items": [{"id": 3, "name": "A"}], "id": 9, "name": "B"})")
                                                      << QList<InstanceRef>{{3, "A"}};
        // No nameless instance 0 is ever offered.
        QTest::newRow("empty reply") << QByteArray("{}") << QList<InstanceRef>{};
        QTest::newRow("reply without id") << QByteArray(R"({"name": "B"})") << QList<InstanceRef>{};
        QTest::newRow("null items, no id") << QByteArray(R"({"items": null, "name": "B"})") << QList<InstanceRef>{};
        QTest::newRow("empty items, no id") << QByteArray(R"({"items": [], "name": "B"})") << QList<InstanceRef>{};
        // An explicit id of 0 is treated like a missing one, so the name alone does not produce an
        // entry.
        QTest::newRow("empty items, id 0") << QByteArray(R"({"items": [], "id": 0, "name": "B"})") << QList<InstanceRef>{};
        // clang-format on
    }
    void instanceLookup()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<InstanceRef>, expected);
        QCOMPARE(InstanceLookupResponse::fromJson(json(text)).items, expected);
    }

    // Malformed items must be reported, not taken for an empty list; otherwise a broken reply
    // would look like an account without instances.
    void instanceLookupRefusesMalformedItems_data()
    {
        QTest::addColumn<QByteArray>("text");
        // clang-format off
        QTest::newRow("items is text") << QByteArray(R"({"items": "x", "id": 9})");
        // A single instance has to stand at the top level of the reply; an object under items is
        // not read as a list of one.
        QTest::newRow("items is object") << QByteArray(R"({"items": {"id": 1}})");
        // Stricter than the lists of plans and orders in billing, where one bad element empties
        // the list without an exception.
        QTest::newRow("one element not an object") << QByteArray(R"({"items": [{"id": 1}, 2]})");
        // clang-format on
    }
    void instanceLookupRefusesMalformedItems()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, (void)InstanceLookupResponse::fromJson(json(text)));
    }
};

// No window system is needed, since this main creates a QCoreApplication.
QTEST_GUILESS_MAIN(TestRecordsCards)
#include "tst_records_cards.moc"
