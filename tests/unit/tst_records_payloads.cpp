/*
 * Pins down what four request types put on the wire: three build text maps through fields(), one
 * builds a JSON object through body(). Most map checks compare the whole map, so a surplus key
 * fails a case just as a missing one does. The two card requests send an unset instance link as an
 * empty text, while the JSON body leaves the key out. The last case sets that link through the
 * meta-object system instead of the C++ member.
 */
#include "Payloads.h"

#include <QtTest>

using Fields = QMap<QString, QString>;

/// What the forms send: every key, when it is present, and how each value is written.
class TestRecordsPayloads : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void instanceDraftFields_data()
    {
        // The column names here must match the names fetched in instanceDraftFields(), since
        // QFETCH looks the values up by name.
        QTest::addColumn<InstanceDraft>("draft");
        QTest::addColumn<Fields>("expected");

        // Version is sent even when empty, but update_content, maintenance_message and encrypt_key
        // are missing from the expected map altogether, because an empty value drops them.
        InstanceDraft plain;
        plain.name = QStringLiteral("工具");
        plain.strategy = QStringLiteral("general");
        QTest::newRow("six keys, empty version sent") << plain
                                                      << Fields{{"name", "工具"},
                                                                {"strategy", "general"},
                                                                {"version", ""},
                                                                {"encrypt_enabled", "n"},
                                                                {"maintenance_mode", "n"}};

        // Copied from plain, so encryptEnabled is still false; the expected map equals the first
        // row's, which proves the typed key does not leak into the request.
        InstanceDraft keyWithoutEncryption = plain;
        keyWithoutEncryption.encryptKey = QStringLiteral("secret");
        QTest::newRow("key ignored while encryption is off") << keyWithoutEncryption
                                                             << Fields{{"name", "工具"},
                                                                       {"strategy", "general"},
                                                                       {"version", ""},
                                                                       {"encrypt_enabled", "n"},
                                                                       {"maintenance_mode", "n"}};

        // With encryption on and the key left empty, encrypt_enabled turns to "y" but encrypt_key
        // stays absent instead of going out as "".
        InstanceDraft encryptedNoKey = plain;
        encryptedNoKey.encryptEnabled = true;
        QTest::newRow("encryption on without a key") << encryptedNoKey
                                                     << Fields{{"name", "工具"},
                                                               {"strategy", "general"},
                                                               {"version", ""},
                                                               {"encrypt_enabled", "y"},
                                                               {"maintenance_mode", "n"}};

        InstanceDraft full;
        full.name = QStringLiteral(" n ");
        full.strategy = QStringLiteral("file_distribution");
        full.version = QStringLiteral("1.2");
        // A single blank counts as content: were the text trimmed before the emptiness test,
        // update_content would vanish from the map.
        full.updateContent = QStringLiteral(" ");
        full.encryptEnabled = true;
        full.encryptKey = QStringLiteral("k");
        full.maintenanceMode = true;
        full.maintenanceMessage = QStringLiteral("维护\n中");
        QTest::newRow("all eight, untrimmed") << full
                                              << Fields{{"name", " n "},
                                                        {"strategy", "file_distribution"},
                                                        {"version", "1.2"},
                                                        {"update_content", " "},
                                                        {"maintenance_message", "维护\n中"},
                                                        {"encrypt_enabled", "y"},
                                                        {"maintenance_mode", "y"},
                                                        {"encrypt_key", "k"}};
    }
    void instanceDraftFields()
    {
        QFETCH(InstanceDraft, draft);
        QFETCH(Fields, expected);
        QCOMPARE(draft.fields(), expected);
    }

    void generateRequestFields()
    {
        CardGenerateRequest r;
        r.amount = 20;
        r.prefix = QStringLiteral("VIP-");
        r.durationUnit = QStringLiteral("day");
        r.durationValue = QStringLiteral("30");
        r.unbindLimit = QStringLiteral("3");
        r.remarks = QStringLiteral(" 批次 ");
        // Neither softwareID nor the Lua version is set above, yet both keys are expected with an
        // empty value.
        Fields expected{{"software_id", ""},      {"amount", "20"},         {"prefix", "VIP-"},
                        {"duration_unit", "day"}, {"duration_value", "30"}, {"unbind_limit", "3"},
                        {"remarks", " 批次 "},    {"lua_version", ""}};
        QCOMPARE(r.fields(), expected);

        r.softwareID = 12;
        // QMap::insert replaces the value under an existing key, so the second comparison also
        // proves that the other seven fields did not move.
        expected.insert("software_id", "12");
        QCOMPARE(r.fields(), expected);
    }

    void importRequestFields()
    {
        CardImportRequest r;
        r.durationUnit = QStringLiteral("permanent");
        r.durationValue = QStringLiteral("0");
        // Mixed line ends, an empty line and outer blanks must all arrive as typed; the request
        // does not split or tidy the list of keys.
        r.keysText = QStringLiteral("AAA\r\nBBB\n\n CCC ");
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the QCOMPARE macro.
        QCOMPARE(r.fields(), (Fields{{"software_id", ""},
                                     {"duration_unit", "permanent"},
                                     {"duration_value", "0"},
                                     {"keys_text", "AAA\r\nBBB\n\n CCC "}}));
        r.softwareID = 7;
        QCOMPARE(r.fields().value("software_id"), QStringLiteral("7"));
    }

    void announcementBody()
    {
        AnnouncementDraft d;
        d.title = QStringLiteral("标题");
        d.content = QStringLiteral("<p>内容</p>");
        QJsonObject body = d.body();
        QCOMPARE(body.size(), 3);
        // Comparing with a QJsonValue is stricter than toBool(): an absent key or a text such as
        // "n" would also convert to false, but neither equals a JSON false.
        QCOMPARE(body.value("is_active"), QJsonValue(false));
        QVERIFY(!body.contains("software_id"));

        d.isActive = true;
        d.softwareID = 5;
        body = d.body();
        QCOMPARE(body.size(), 4);
        QCOMPARE(body.value("title"), QJsonValue("标题"));
        QCOMPARE(body.value("content"), QJsonValue("<p>内容</p>"));
        QCOMPARE(body.value("is_active"), QJsonValue(true));
        // The link travels as a JSON number here, unlike the card requests, which write it as the
        // text "12" or "7".
        QVERIFY(body.value("software_id").isDouble());
        QCOMPARE(body.value("software_id").toInteger(), qint64(5));
    }

    // The sheets write the instance choice through the property; null clears it.
    void softwareIDFromQml()
    {
        CardGenerateRequest r;
        // If the property were missing or renamed, indexOfProperty would give -1 and the resulting
        // invalid property would refuse the write, failing the check below.
        const QMetaProperty p = CardGenerateRequest::staticMetaObject.property(
            CardGenerateRequest::staticMetaObject.indexOfProperty("softwareID"));
        // The variant holds a plain int while the member is an optional qint64, so the write has
        // to convert between them.
        QVERIFY(p.writeOnGadget(&r, QVariant(12)));
        QCOMPARE(r.softwareID, std::optional<qint64>(12));
        // Clearing is tried only after 12 has been stored, since a fresh request has no link and
        // would pass even if the write did nothing.
        QVERIFY(p.writeOnGadget(&r, QVariant::fromValue(nullptr)));
        QCOMPARE(r.softwareID, std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestRecordsPayloads)
#include "tst_records_payloads.moc"
