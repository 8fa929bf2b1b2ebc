// The back end's date texts: the reader gives a date exactly for the forms it lists (checked against a
// reader written apart, character by character), and the display texts fall back as they promise.
#include "FuzzSupport.h"

#include "Formatters.h"

#include <QTimeZone>

namespace {

// Decodes one fuzz input as text, runs it through DateFormatterHelper and compares each result
// with values worked out here from the same text. expectedDate normalizes the text and hands it to
// internetDateTime, which checks every position with digits before number converts it. The parsed
// instant then decides which display results are due: formatted local time, a dash, or the text
// itself. Zone and current time are fixed, so a given input yields the same outcome on every run.
bool digits(QStringView text, qsizetype from, qsizetype count)
{
    if (from + count > text.size())
        return false;
    for (qsizetype i = from; i < from + count; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    }
    return true;
}

// Does no checking of its own: callers must have passed the same range through digits first.
int number(QStringView text, qsizetype from, qsizetype count)
{
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i)
        n = n * 10 + (text[i].unicode() - u'0');
    return n;
}

/// "yyyy-MM-ddTHH:mm:ss", optional "." and digits, then "Z", "±HH:MM" or "±HHMM"; none for anything else.
std::optional<QDateTime> internetDateTime(QStringView t)
{
    // The length test comes first because it makes every fixed index below valid, including t[19],
    // where the fraction or zone starts.
    if (t.size() < 20 || !digits(t, 0, 4) || t[4] != u'-' || !digits(t, 5, 2) || t[7] != u'-' || !digits(t, 8, 2)
        || t[10] != u'T' || !digits(t, 11, 2) || t[13] != u':' || !digits(t, 14, 2) || t[16] != u':'
        || !digits(t, 17, 2))
        return std::nullopt;
    qsizetype at = 19;
    int msec = 0;
    if (t[at] == u'.') {
        const qsizetype first = ++at;
        while (at < t.size() && t[at] >= u'0' && t[at] <= u'9')
            ++at;
        if (at == first)
            return std::nullopt;
        // Exactly three digits count: ".5" gives 500 and ".1239" gives 123, the rest having been
        // skipped by the loop above.
        for (qsizetype i = first; i < first + 3; ++i)
            msec = msec * 10 + (i < at ? t[i].unicode() - u'0' : 0);
    }
    int offset = 0;
    const QStringView zone = t.mid(at);
    if (zone == u"Z") {
    } else if ((zone.size() == 6 || zone.size() == 5) && (zone[0] == u'+' || zone[0] == u'-')) {
        const bool colon = zone.size() == 6;
        // Minutes start at index 4 in "+08:00" but at 3 in "+0800".
        if (!digits(zone, 1, 2) || (colon && zone[3] != u':') || !digits(zone, colon ? 4 : 3, 2))
            return std::nullopt;
        const int hours = number(zone, 1, 2);
        const int minutes = number(zone, colon ? 4 : 3, 2);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (zone[0] == u'-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const QDate day(number(t, 0, 4), number(t, 5, 2), number(t, 8, 2));
    const QTime time(number(t, 11, 2), number(t, 14, 2), number(t, 17, 2), msec);
    // Digits alone still allow month 13, February 30 or hour 24; Qt's validity checks reject
    // those.
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    // The offset is subtracted to reach UTC: 12:00 at +08:00 has offset 28800 and becomes 04:00.
    return QDateTime(day, time, Qt::UTC).addSecs(-offset);
}

/// The documented reading: trim, placeholders, blanks to "T", the first six-digit fraction cut to three,
/// then the text as it is or with "Z" appended.
std::optional<QDateTime> expectedDate(const QString &text)
{
    QString t = text.trimmed();
    // "none" matches in any case, "null" only in lower case.
    if (t.isEmpty() || t.compare(u"none", Qt::CaseInsensitive) == 0 || t == u"null")
        return std::nullopt;
    t.replace(u' ', u'T');
    for (qsizetype i = 0; i + 6 < t.size(); ++i) {
        if (t[i] == u'.' && digits(t, i + 1, 6)) {
            // Keeps the point and three digits, so ".123456" becomes ".123".
            t.remove(i + 4, 3);
            break;
        }
    }
    if (auto d = internetDateTime(t))
        return d;
    // A text without a zone, such as "2025-06-01T12:00:00", fails the first attempt and is read
    // here as UTC.
    return internetDateTime(QString(t + u'Z'));
}

bool endsWithUnit(const QString &text, QStringView unit)
{
    if (!text.endsWith(unit))
        return false;
    const QStringView count = QStringView(text).chopped(unit.size());
    // A lone "0" passes, but "05" does not.
    return !count.isEmpty() && digits(count, 0, count.size()) && (count.size() == 1 || count[0] != u'0');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    const std::optional<QDateTime> read = DateFormatterHelper::date(text);
    const std::optional<QDateTime> expected = expectedDate(text);
    FUZZ_CHECK(read.has_value() == expected.has_value());
    if (read) {
        // QDateTime equality compares instants, so the UTC spec needs its own test. An offset can
        // push a late 9999 date into year 10000, hence the year guard below.
        FUZZ_CHECK(read->isValid() && read->timeSpec() == Qt::UTC && *read == *expected);
        // The instant written back in the canonical form reads as the same instant (four-digit years only).
        if (read->date().year() >= 1 && read->date().year() <= 9999)
            FUZZ_CHECK(DateFormatterHelper::date(read->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))) == read);
    }

    const QTimeZone zone(8 * 3600);
    const QString full = DateFormatterHelper::dateTime(text, zone);
    const QString brief = DateFormatterHelper::shortDateTime(text, zone);
    if (read) {
        const QDateTime local = read->toTimeZone(zone);
        FUZZ_CHECK(full == local.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        FUZZ_CHECK(brief == local.toString(QStringLiteral("MM-dd HH:mm")));
    } else if (text.isEmpty() || text.compare(u"none", Qt::CaseInsensitive) == 0) {
        FUZZ_CHECK(full == u"—" && brief == u"—");
    } else {
        // Blank-only text, "null" and " none " also land here, since the test above compares the
        // untrimmed text.
        FUZZ_CHECK(full == text && brief == text); // unchanged, untrimmed
    }

    const QDateTime now(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);
    const QString relative = DateFormatterHelper::relative(text, now, zone);
    if (!read) {
        FUZZ_CHECK(relative == u"—");
    } else {
        // Positive for past dates, negative for future ones.
        const qint64 ms = read->msecsTo(now);
        const bool known = relative == u"刚刚" || relative == u"即将到期" || endsWithUnit(relative, u" 分钟前")
                           || endsWithUnit(relative, u" 小时前") || endsWithUnit(relative, u" 天前")
                           || endsWithUnit(relative, u" 天后");
        // The limit is 30 days (30 × 86400000 ms), inclusive: 2025-05-02T12:00:00Z must already
        // show the full date. Future dates, however distant, must use one of the known wordings.
        if (ms >= 2592000000LL)
            FUZZ_CHECK(relative == full);
        else
            FUZZ_CHECK(known);
    }
    return 0;
}
