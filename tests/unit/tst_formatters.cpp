/*
 * Checks how the back end's date texts are read and shown and how large counts are shortened, with
 * data-driven Qt tests. Each _data function fills a table, and the function of the same name runs
 * once per row and fetches the columns by name. Reading is compared by instant; the display tests
 * pass in a fixed zone and a fixed present, so neither the machine's zone nor its clock changes a
 * result.
 */
#include "Formatters.h"

#include <QtTest>

namespace {

// A plain offset of 28800 seconds has no daylight saving, so the expected texts hold in any
// season.
const QTimeZone kUtc8(8 * 3600);
const QDateTime kNow(QDate(2024, 5, 10), QTime(12, 0, 0), Qt::UTC);

// Text without a zone is read as UTC, so the instant must be converted first. Milliseconds are
// dropped.
QString backEndText(const QDateTime &instant)
{
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

/// Reading the back end's date texts, writing them for display, and compact counts.
class TestFormatters : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the tests. Under German rules 1.2 is written 1,2, so a count formatted by
    // the default locale would fail the compactCounts rows.
    void initTestCase()
    {
        // The display must not follow the user's locale (decimal comma, other digits).
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void readsDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: none

        // A default-constructed QDateTime is invalid, which readsDates takes to mean that no date
        // may be read.
        const QDateTime none;
        const auto utc = [](int h, int m, int s, int ms = 0) {
            return QDateTime(QDate(2024, 5, 1), QTime(h, m, s, ms), Qt::UTC);
        };
        // clang-format off
        QTest::newRow("empty") << "" << none;
        QTest::newRow("blanks only") << " \t\n " << none;
        QTest::newRow("none") << "none" << none;
        QTest::newRow("NoNe") << "NoNe" << none;
        QTest::newRow("null") << "null" << none;
        QTest::newRow("garbage") << "yesterday" << none;
        QTest::newRow("bare date") << "2024-05-01" << none;
        QTest::newRow("no seconds") << "2024-05-01 08:30" << none;
        QTest::newRow("month 13") << "2024-13-01 08:30:00" << none;
        QTest::newRow("30 February") << "2024-02-30 08:30:00" << none;
        QTest::newRow("hour 24") << "2024-05-01 24:00:00" << none;
        QTest::newRow("blank separator, no zone is UTC") << "2024-05-01 08:30:00" << utc(8, 30, 0);
        QTest::newRow("surrounding blanks and line breaks") << "\n 2024-05-01 08:30:00 \t" << utc(8, 30, 0);
        QTest::newRow("T separator with Z") << "2024-05-01T08:30:00Z" << utc(8, 30, 0);
        // 08:30 at eight hours ahead of UTC is 00:30 UTC; in the next row 08:30 plus 2:30 gives
        // 11:00.
        QTest::newRow("offset") << "2024-05-01T08:30:00+08:00" << utc(0, 30, 0);
        QTest::newRow("negative offset without colon") << "2024-05-01T08:30:00-0230" << utc(11, 0, 0);
        QTest::newRow("microseconds cut to milliseconds") << "2024-05-01 08:30:00.123456" << utc(8, 30, 0, 123);
        // Rounding would give 988 here; 987 shows that the surplus digits are cut.
        QTest::newRow("microseconds with offset") << "2024-05-01T08:30:00.987654+00:00" << utc(8, 30, 0, 987);
        QTest::newRow("milliseconds") << "2024-05-01T08:30:00.250Z" << utc(8, 30, 0, 250);
        // The digits are a decimal fraction, so .5 is 500 ms, not 5.
        QTest::newRow("one fraction digit") << "2024-05-01T08:30:00.5" << utc(8, 30, 0, 500);
        QTest::newRow("seven digits keep the seventh") << "2024-05-01T08:30:00.1234567" << utc(8, 30, 0, 123);
        QTest::newRow("offset then appended Z") << "2024-05-01T08:30:00+08" << none;
        // clang-format on
    }
    void readsDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> d = DateFormatterHelper::date(text);
        if (!expected.isValid()) {
            QVERIFY2(!d, qPrintable(d ? d->toString(Qt::ISODateWithMs) : QString()));
            return;
        }
        QVERIFY(d);
        // Comparing milliseconds since the epoch tests the instant, whatever zone the returned
        // value carries.
        QCOMPARE(d->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    }

    void writesDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("full");
        // The short form: month, day and time without the year.
        QTest::addColumn<QString>("dayOnly");
        // clang-format off
        QTest::newRow("UTC text shown at UTC+8") << "2024-05-01 08:30:00" << "2024-05-01 16:30" << "05-01 16:30";
        // 20:15 plus eight hours is 04:15 the next day, which here moves the year as well.
        QTest::newRow("crosses midnight") << "2024-12-31T20:15:00Z" << "2025-01-01 04:15" << "01-01 04:15";
        QTest::newRow("empty") << "" << "—" << "—";
        QTest::newRow("none") << "None" << "—" << "—";
        QTest::newRow("unreadable kept untrimmed") << " 明天 " << " 明天 " << " 明天 ";
        QTest::newRow("bare date kept") << "2024-05-01" << "2024-05-01" << "2024-05-01";
        // clang-format on
    }
    void writesDates()
    {
        QFETCH(QString, text);
        QFETCH(QString, full);
        QFETCH(QString, dayOnly);
        QCOMPARE(DateFormatterHelper::dateTime(text, kUtc8), full);
        QCOMPARE(DateFormatterHelper::shortDateTime(text, kUtc8), dayOnly);
    }

    void relativeTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // A negative argument gives a time ahead: ago(-7200) is 14:00:00 on the same day.
        const auto ago = [](qint64 seconds) { return backEndText(kNow.addSecs(-seconds)); };
        // clang-format off
        QTest::newRow("now") << ago(0) << "刚刚";
        QTest::newRow("30 s ago") << ago(30) << "刚刚";
        QTest::newRow("60 s ago") << ago(60) << "1 分钟前";
        QTest::newRow("59 min ago") << ago(59 * 60) << "59 分钟前";
        // 3599 / 60 is 59.98, cut to 59 and not rounded up to an hour.
        QTest::newRow("just under an hour") << ago(3599) << "59 分钟前";
        QTest::newRow("23 h ago") << ago(23 * 3600) << "23 小时前";
        QTest::newRow("one day ago") << ago(86400) << "1 天前";
        QTest::newRow("29 days ago") << ago(29 * 86400) << "29 天前";
        // Past the range told in days the full date appears: 31 days before 10 May is 9 April, and
        // 12:00 UTC is 20:00 at UTC+8.
        QTest::newRow("31 days ago") << ago(31 * 86400) << "2024-04-09 20:00";
        QTest::newRow("2 h ahead") << ago(-2 * 3600) << "即将到期";
        QTest::newRow("just under a day ahead") << ago(-86399) << "即将到期";
        QTest::newRow("exactly a day ahead") << ago(-86400) << "1 天后";
        QTest::newRow("1.5 days ahead") << ago(-(86400 + 43200)) << "1 天后";
        QTest::newRow("3 days ahead") << ago(-3 * 86400) << "3 天后";
        // Cut to whole seconds the difference would be 0 and read as 刚刚, so the milliseconds must
        // count. backEndText would drop them, hence the literal.
        QTest::newRow("half a second ahead") << "2024-05-10T12:00:00.500Z" << "即将到期";
        // Unlike dateTime, which returns unreadable text unchanged, relative shows the dash.
        QTest::newRow("unreadable") << "soon" << "—";
        QTest::newRow("empty") << "" << "—";
        // clang-format on
    }
    void relativeTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(DateFormatterHelper::relative(text, kNow, kUtc8), expected);
    }

    void compactCounts_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("0") << qint64(0) << "0";
        QTest::newRow("negative") << qint64(-25000) << "-25000";
        QTest::newRow("9999") << qint64(9999) << "9999";
        QTest::newRow("10000") << qint64(10000) << "1.0万";
        QTest::newRow("12345") << qint64(12345) << "1.2万";
        // Exact binary ties round to even, as C's "%.1f" does.
        QTest::newRow("tie 1.25万") << qint64(12500) << "1.2万";
        QTest::newRow("tie 1.75万") << qint64(17500) << "1.8万";
        // The unit is chosen from the count before rounding: 9999.9999万 becomes 10000.0万, not
        // 1.0亿.
        QTest::newRow("99999999") << qint64(99999999) << "10000.0万";
        QTest::newRow("100000000") << qint64(100000000) << "1.0亿";
        QTest::newRow("123456789") << qint64(123456789) << "1.2亿";
        QTest::newRow("tie 1.25亿") << qint64(125000000) << "1.2亿";
        QTest::newRow("int64 max") << std::numeric_limits<qint64>::max() << "92233720368.5亿";
        // clang-format on
    }
    void compactCounts()
    {
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        QCOMPARE(NumberFormatterHelper::compact(n), expected);
    }
};

QTEST_GUILESS_MAIN(TestFormatters)
#include "tst_formatters.moc"
