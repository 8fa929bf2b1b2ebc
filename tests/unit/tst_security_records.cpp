/*
 * Decodes literal and recorded replies through the security envelope and checks what comes out.
 * The envelope throws DecodingError for a malformed reply, whichever of the two payload types it
 * carries; inside an accepted one, missing fields and broken lists fall back to defaults instead
 * of failing. The display tests skip decoding: they set one or two fields on a bare incident and
 * read back its label, tone, opacity or machine text.
 */
#include "SecurityModels.h"

#include "APIError.h"
#include "JsonFixture.h"
#include "RecordedReplies.h"

#include <QtTest>

using SnapshotEnvelope = SecurityEnvelope<SecuritySnapshot>;
using PageEnvelope = SecurityEnvelope<SecurityPage>;

/// The security endpoints' records: the strict envelope, the tolerant payload, and the row display rules.
class TestSecurityRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void envelopeIsStrict_data()
    {
        // One file per case: the folder a reply sits in is whether both envelopes take it.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("decodes");
        for (const bool decodes : {true, false}) {
            const QString folder = QStringLiteral("security_envelope/") + (decodes ? "decodes" : "refused");
            // The file name becomes the row name, so a failure points at its recording. Adding a
            // case takes only a new file in the right folder.
            for (const auto &[name, text] : recorded::folder(folder))
                QTest::newRow(qPrintable(name)) << text.trimmed() << decodes;
        }
    }

    void envelopeIsStrict()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, decodes);
        // The verdict must not depend on the payload type, so the same text goes through both
        // envelopes.
        for (const bool page : {false, true}) {
            // Only a DecodingError counts as a refusal; another exception is not caught here and
            // so cannot pass for one.
            bool ok = true;
            try {
                if (page)
                    (void)PageEnvelope::fromJson(json(text));
                else
                    (void)SnapshotEnvelope::fromJson(json(text));
            } catch (const DecodingError &) {
                ok = false;
            }
            QCOMPARE(ok, decodes);
        }
    }

    void emptyPayloadsReadAsZeros()
    {
        const SecuritySnapshot s = SnapshotEnvelope::fromJson(json(R"({"code": 0, "data": {}})")).data;
        // Compared with a default-constructed record, so a new field whose fallback differs from
        // its default shows up here.
        QCOMPARE(s, SecuritySnapshot());
        const SecurityPage p = PageEnvelope::fromJson(json(R"({"code": 0, "data": {}})")).data;
        QCOMPARE(p, SecurityPage());
    }

    void payloadFieldsAreTolerant()
    {
        const SecuritySnapshot s =
            SnapshotEnvelope::fromJson(recorded::json(QStringLiteral("security_summary.json"))).data;
        QCOMPARE(s.bannedIPs, 12);
        QCOMPARE(s.bannedHWIDs, 12);
        QCOMPARE(s.bannedCards, 1);
        QCOMPARE(s.incidentsWindow, 0);
        QCOMPARE(s.incidentsCritical, 0);
        QCOMPARE(s.windowHours, 72);
        QCOMPARE(s.topReasons.size(), 2);
        QCOMPARE(s.topReasons[0].displayName(), QStringLiteral("debugger"));
        QCOMPARE(s.topReasons[0].count, 12);
        QCOMPARE(s.topReasons[1].reasonCode, QStringLiteral("7"));
        QCOMPARE(s.topReasons[1].count, 3);
        QVERIFY(s.recent.isEmpty());
    }

    // A list is kept whole or not at all: the number 5 after a well-formed reason empties
    // top_reasons, and the string "x" does the same to items. The fields beside the list keep
    // their values.
    void oneBadElementEmptiesAList()
    {
        const SecuritySnapshot s =
            SnapshotEnvelope::fromJson(
                json(R"({"code": 0, "data": {"banned_ips": 4, "top_reasons": [{"reason_code": "a"}, 5]}})"))
                .data;
        QVERIFY(s.topReasons.isEmpty());
        QCOMPARE(s.bannedIPs, 4);
        const SecurityPage p =
            PageEnvelope::fromJson(
                json(R"({"code": 0, "data": {"total": "40", "page": 1, "size": 20, "items": [{"id": 1}, "x"]}})"))
                .data;
        QVERIFY(p.items.isEmpty());
        // The total was sent as the string "40" and still reads as a number.
        QCOMPARE(p.total, 40);
        QCOMPARE(p.size, 20);
    }

    void incidentFields()
    {
        const SecurityPage p = PageEnvelope::fromJson(recorded::json(QStringLiteral("security_incidents.json"))).data;
        QCOMPARE(p.items.size(), 3);
        const SecurityIncidentItem &first = p.items[0];
        QCOMPARE(first.id, 17);
        // The timestamp stays text even when it holds nothing but digits.
        QCOMPARE(first.timestamp, QStringLiteral("1700000000"));
        QCOMPARE(first.severity, QString());
        QCOMPARE(first.severityLabel(), QStringLiteral("事件"));
        QCOMPARE(first.title(), QStringLiteral("hook"));
        // Incidents without an id share the identity 0.
        QCOMPARE(p.items[1].id, 0);
        QCOMPARE(p.items[2].id, 0);
        // Equality looks past the id, so two incidents that share the identity 0 can still be told
        // apart.
        QVERIFY(p.items[1] != p.items[2]);
    }

    // Severity words match in any letter case but are not trimmed. An unknown word is shown as
    // received and an empty one gets the general label, both in the neutral tone; critical and
    // high differ in label but share a tone.
    void severity_data()
    {
        QTest::addColumn<QString>("severity");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tone");
        // clang-format off
        QTest::newRow("critical") << "critical" << "严重" << "coral";
        QTest::newRow("high, mixed case") << "HiGh" << "高" << "coral";
        QTest::newRow("medium") << "Medium" << "中" << "amber";
        QTest::newRow("low") << "low" << "低" << "sky";
        QTest::newRow("leading blank not recognised") << " high" << " high" << "textTertiary";
        QTest::newRow("other word as received") << "Severe" << "Severe" << "textTertiary";
        QTest::newRow("empty") << "" << "事件" << "textTertiary";
        // clang-format on
    }

    void severity()
    {
        QFETCH(QString, severity);
        QFETCH(QString, label);
        QFETCH(QString, tone);
        SecurityIncidentItem i;
        i.severity = severity;
        QCOMPARE(i.severityLabel(), label);
        QCOMPARE(i.severityTone(), tone);
    }

    // The action text is searched for words anywhere inside it, in any letter case. A match dims
    // the tint to 0.9, while other text keeps the neutral tone at 1.0.
    void actionTint_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<double>("opacity");
        // clang-format off
        QTest::newRow("封禁") << "封禁 IP" << "coral" << 0.9;
        // A plain substring test: "Unbanned" contains "ban" and is tinted as a ban.
        QTest::newRow("ban inside a word") << "Unbanned" << "coral" << 0.9;
        QTest::newRow("BAN capitals") << "AUTO-BAN" << "coral" << 0.9;
        // The ban words are tried first, so the order of the checks decides and not the order of
        // the words in the text.
        QTest::newRow("ban before block") << "block then ban" << "coral" << 0.9;
        QTest::newRow("拦截") << "拦截请求" << "amber" << 0.9;
        QTest::newRow("Blocked") << "Blocked" << "amber" << 0.9;
        QTest::newRow("other") << "仅记录" << "textTertiary" << 1.0;
        QTest::newRow("empty") << "" << "textTertiary" << 1.0;
        // clang-format on
    }

    void actionTint()
    {
        QFETCH(QString, action);
        QFETCH(QString, tone);
        QFETCH(double, opacity);
        SecurityIncidentItem i;
        i.actionLabel = action;
        QCOMPARE(i.actionTone(), tone);
        // QCOMPARE compares doubles with a small relative tolerance, so 0.9 need not match bit for
        // bit.
        QCOMPARE(i.actionOpacity(), opacity);
    }

    void machineText_data()
    {
        // 40 characters, of which the first 24 end at X. In the graphemes row the flag, the
        // accented letter and 22 x make 24, so only yz is cut; counting UTF-16 units instead would
        // reach 24 after 18 x, as the flag takes four and the letter two.
        const QString hwid40 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("hwid");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("both, code cut to 24") << "1.2.3.4" << hwid40 << "1.2.3.4 · ABCDEFGHIJKLMNOPQRSTUVWX";
        // The separator appears only between two parts, so a code or an address alone stands
        // without it.
        QTest::newRow("code only") << "" << hwid40 << "ABCDEFGHIJKLMNOPQRSTUVWX";
        QTest::newRow("short code whole") << "" << "AB12" << "AB12";
        QTest::newRow("ip only") << "10.0.0.1" << "" << "10.0.0.1";
        QTest::newRow("neither") << "" << "" << "";
        // User-perceived characters: a flag (two code points) and an accented letter count as one each.
        QTest::newRow("graphemes") << "" << QString::fromUtf8("🇨🇳e\u0301") + QString(22, u'x') + QStringLiteral("yz")
                                   << QString::fromUtf8("🇨🇳e\u0301") + QString(22, u'x');
        // clang-format on
    }

    void machineText()
    {
        QFETCH(QString, ip);
        QFETCH(QString, hwid);
        QFETCH(QString, text);
        SecurityIncidentItem i;
        i.ip = ip;
        i.hwid = hwid;
        QCOMPARE(i.machineText(), text);
    }
};

QTEST_GUILESS_MAIN(TestSecurityRecords)
#include "tst_security_records.moc"
