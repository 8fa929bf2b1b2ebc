/*
 * Checks how announcements, dashboard counters and update information are decoded from JSON, using
 * recorded replies for whole records and short inline objects for edge cases. The announcement's
 * instance link gets a table of its own, since it may arrive as a number or as text and must stay
 * distinguishable from no link. The update cases also cover identity(), which is computed from
 * decoded fields and not read from the reply.
 */
#include "AnnouncementModels.h"
#include "DashboardModels.h"

#include "APIError.h"
#include "JsonFixture.h"
#include "RecordedReplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

/// Announcements, the dashboard's counters and the update check's reply.
class TestRecordsUpdates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void announcementSoftwareID_data()
    {
        // Each value is a raw JSON fragment, so the rows that stand for a text carry their own
        // quotes.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QVariant>("expected"); // invalid: none
        // clang-format off
        QTest::newRow("number") << QByteArray("12") << QVariant(qint64(12));
        // 12.0 has no fractional part and counts as the whole number 12, whereas 1.5 further down
        // gives no link and is not rounded.
        QTest::newRow("whole number as real") << QByteArray("12.0") << QVariant(qint64(12));
        QTest::newRow("text of digits") << QByteArray(R"("12")") << QVariant(qint64(12));
        QTest::newRow("signed text") << QByteArray(R"("-3")") << QVariant(qint64(-3));
        // Text must be a whole number from end to end: a fraction, a leading blank or an empty
        // text gives no link, with no trimming and no partial read.
        QTest::newRow("text fraction") << QByteArray(R"("12.5")") << QVariant();
        QTest::newRow("text with blank") << QByteArray(R"(" 12")") << QVariant();
        QTest::newRow("empty text") << QByteArray(R"("")") << QVariant();
        QTest::newRow("real") << QByteArray("1.5") << QVariant();
        QTest::newRow("null") << QByteArray("null") << QVariant();
        // true is not taken as 1, and a list holding one number is not unwrapped.
        QTest::newRow("true") << QByteArray("true") << QVariant();
        QTest::newRow("array") << QByteArray("[12]") << QVariant();
        // clang-format on
    }
    void announcementSoftwareID()
    {
        QFETCH(QByteArray, value);
        QFETCH(QVariant, expected);
        const Announcement a = Announcement::fromJson(json(R"({"software_id": )" + value + "}"));
        // The two outcomes need separate branches, because an invalid variant converts to 0, and 0
        // is a link in its own right.
        if (expected.isValid())
            QCOMPARE(a.softwareID, std::optional(expected.toLongLong()));
        else
            QCOMPARE(a.softwareID, std::nullopt);
    }

    void decodesAnnouncement()
    {
        const Announcement a = Announcement::fromJson(recorded::json(QStringLiteral("announcement.json")));
        QCOMPARE(a.id, qint64(5));
        QCOMPARE(a.title, QStringLiteral(" 通知 "));
        QVERIFY(a.isActive);
        QCOMPARE(a.softwareName, QStringLiteral("None")); // not cleaned
        QCOMPARE(a.softwareID, std::nullopt);
        QCOMPARE(a.content, QStringLiteral("<p>hi</p>"));
        // A missing flag reads as false, while the text "1" counts as true.
        QVERIFY(!Announcement::fromJson(json("{}")).isActive);
        QVERIFY(Announcement::fromJson(json(R"({"is_active": "1"})")).isActive);
    }

    void absentLinkDiffersFromLinkZero()
    {
        Announcement linked;
        // An optional holding 0 is not equal to an empty one, so this fails if the comparison
        // skips softwareID or treats 0 as unset.
        linked.softwareID = 0;
        QVERIFY(linked != Announcement());
    }

    void dashboardStats()
    {
        const DashboardStats s = DashboardStats::fromJson(recorded::json(QStringLiteral("dashboard_stats.json")));
        // The expected values are given by position, so they depend on the order in which
        // DashboardStats declares its members.
        QCOMPARE(s, (DashboardStats{120, 80, 0, 3, 0, 42}));
        QCOMPARE(UnreadCount::fromJson(json(R"({"count": "7"})")).count, qint64(7));
        // A reply that is not an object at all must throw; decoding it to zeros would pass a
        // broken reply off as real counts.
        QVERIFY_THROWS_EXCEPTION(DecodingError, (void)DashboardStats::fromJson(json("[]")));
        QVERIFY_THROWS_EXCEPTION(DecodingError, (void)UnreadCount::fromJson(json("3")));
    }

    void decodesUpdateInfo()
    {
        const AppUpdateInfo u = AppUpdateInfo::fromJson(recorded::json(QStringLiteral("app_update.json")));
        QCOMPARE(u.client, QStringLiteral("ios"));
        QVERIFY(u.hasUpdate);
        QVERIFY(u.forceUpdate);
        QCOMPARE(u.latestVersion, QStringLiteral("1.9.0"));
        // Qt treats null and empty strings as equal, so comparing with QString() only asks for an
        // empty text.
        QCOMPARE(u.currentVersion, QString());
        QCOMPARE(u.updateURL, QStringLiteral("/download/app"));
        // Leading blanks and the final line break survive decoding.
        QCOMPARE(u.updateContent, QStringLiteral("  修复问题\n\n- 一\n"));
        QCOMPARE(u.minVersion, QString());
        QCOMPARE(u.pushedAt, QStringLiteral("2024-05-01 08:00:00"));
        QCOMPARE(u.sha256, QStringLiteral("abc"));
        QCOMPARE(u.identity(), QStringLiteral("ios-1.9.0"));
    }

    void placeholderLatestVersionIsEmpty()
    {
        // The text "null" is cleaned to an empty version, unlike the announcement's software name,
        // where "None" is kept. With client and version both empty, identity() is reduced to its
        // separator.
        const AppUpdateInfo u = AppUpdateInfo::fromJson(json(R"({"has_update": true, "latest_version": "null"})"));
        QCOMPARE(u.latestVersion, QString());
        QCOMPARE(u.identity(), QStringLiteral("-"));
    }

    void sameClientAndVersionShareIdentity()
    {
        // The two replies differ only in force_update, which must not influence the identity;
        // moving from 2.0 to 2.1 must.
        const AppUpdateInfo a = AppUpdateInfo::fromJson(
            json(R"({"client": "ios", "latest_version": "2.0", "force_update": false})"));
        const AppUpdateInfo b = AppUpdateInfo::fromJson(
            json(R"({"client": "ios", "latest_version": "2.0", "force_update": true})"));
        QCOMPARE(a.identity(), b.identity());
        QVERIFY(a.identity()
                != AppUpdateInfo::fromJson(json(R"({"client": "ios", "latest_version": "2.1"})")).identity());
    }
};

QTEST_GUILESS_MAIN(TestRecordsUpdates)
#include "tst_records_updates.moc"
