/*
 * Turns back-end date texts and large counts into short display texts. A date text is first
 * normalised, then matched strictly and converted to a UTC instant, and only when written is it
 * moved to the caller's time zone. Text that cannot be read falls back to itself or to a dash,
 * depending on the method.
 */
#include "Formatters.h"

#include <QLocale>
#include <QRegularExpression>

#include <charconv>

namespace {

// "yyyy-MM-ddTHH:mm:ss", an optional fraction, a required zone (Z, ±HH:MM or ±HHMM). Qt::ISODate would read a
// text without zone as local time and take a bare date, so the forms are matched here.
std::optional<QDateTime> parseInternetDateTime(const QString &text)
{
    // Groups 1 to 6 are the date and time, 7 the fraction, 8 the Z, and 9 to 11 the sign, hours
    // and minutes of an offset. The code below relies on these numbers.
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\\.([0-9]+))?"
                       "(?:(Z)|([+-])([0-9]{2}):?([0-9]{2}))$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int msec = 0;
    // Padding on the right keeps the fraction's value: ".5" becomes 500 ms, not 5, and ".1239" is
    // cut to 123.
    if (m.hasCaptured(7))
        msec = m.captured(7).left(3).leftJustified(3, u'0').toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    // The pattern checks digits only; a date such as February 30 or an hour of 25 is refused here.
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    if (!m.hasCaptured(8)) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (m.captured(9) == u"-" ? -1 : 1);
    }
    // Local time is UTC plus the offset, so the offset is subtracted: 12:00 at +08:00 (28800
    // seconds) is 04:00 UTC.
    return QDateTime(day, time, Qt::UTC).addSecs(-offset);
}

const QLocale &displayLocale()
{
    static const QLocale locale(QStringLiteral("zh_CN"));
    return locale;
}

QString written(const QDateTime &instant, const QTimeZone &zone, const QString &format)
{
    return displayLocale().toString(instant.toTimeZone(zone), format);
}

QString formattedOrFallback(const QString &text, const QTimeZone &zone, const QString &format)
{
    if (const auto d = DateFormatterHelper::date(text))
        return written(*d, zone, format);
    if (!text.isEmpty() && text.compare(u"none", Qt::CaseInsensitive) != 0)
        return text;
    return QStringLiteral("—");
}

const QString kDisplayFormat = QStringLiteral("yyyy-MM-dd HH:mm");
const QString kDayOnlyFormat = QStringLiteral("MM-dd HH:mm");

// One fraction digit rounded exactly as C's "%.1f" (ties to even on the binary value); Qt's own formatting
// rounds ties away from zero, and printf follows the process locale.
QString oneDecimal(double value)
{
    // Ample for compact(): the largest qint64 gives "92233720368.5", 13 characters. to_chars
    // writes no terminating zero, so the length comes from the end pointer.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace

std::optional<QDateTime> DateFormatterHelper::date(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty() || t.compare(u"none", Qt::CaseInsensitive) == 0 || t == u"null")
        return std::nullopt;
    // This must follow the trimming, or an outer blank would become a "T" and spoil the match.
    t.replace(u' ', u'T');
    // Microseconds are cut to milliseconds; later digits stay.
    static const QRegularExpression micro(QStringLiteral("\\.([0-9]{6})"));
    const QRegularExpressionMatch m = micro.match(t);
    if (m.hasMatch())
        t.replace(m.capturedStart(0), 7, u'.' + m.captured(1).left(3));
    if (auto d = parseInternetDateTime(t))
        return d;
    // A text that already has a zone cannot match with a second one, so this retry helps only
    // texts without a zone.
    return parseInternetDateTime(t + u'Z');
}

QString DateFormatterHelper::dateTime(const QString &text, const QTimeZone &zone)
{
    return formattedOrFallback(text, zone, kDisplayFormat);
}

QString DateFormatterHelper::shortDateTime(const QString &text, const QTimeZone &zone)
{
    return formattedOrFallback(text, zone, kDayOnlyFormat);
}

QString DateFormatterHelper::relative(const QString &text, const QDateTime &now, const QTimeZone &zone)
{
    const auto d = date(text);
    if (!d)
        return QStringLiteral("—");
    const double s = double(d->msecsTo(now)) / 1000.0;
    // Negative means the instant lies ahead. Whole days are cut, not rounded: 90000 seconds ahead
    // gives 1 day.
    if (s < 0) {
        if (s > -86400)
            return QStringLiteral("即将到期");
        return QString::number(qint64(-s / 86400)) + QStringLiteral(" 天后");
    }
    if (s < 60)
        return QStringLiteral("刚刚");
    if (s < 3600)
        return QString::number(qint64(s / 60)) + QStringLiteral(" 分钟前");
    if (s < 86400)
        return QString::number(qint64(s / 3600)) + QStringLiteral(" 小时前");
    // 2592000 seconds are 30 days; up to there the units are cut as well, so 3599 seconds read as
    // 59 minutes.
    if (s < 2592000)
        return QString::number(qint64(s / 86400)) + QStringLiteral(" 天前");
    return written(*d, zone, kDisplayFormat);
}

QString NumberFormatterHelper::compact(qint64 n)
{
    if (n > 99'999'999)
        return oneDecimal(double(n) / 100'000'000.0) + QStringLiteral("亿");
    // Negative counts also end here and stay plain digits.
    if (n < 10'000)
        return QString::number(n);
    return oneDecimal(double(n) / 10'000.0) + QStringLiteral("万");
}
