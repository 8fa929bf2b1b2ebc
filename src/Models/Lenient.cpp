#include "Lenient.h"

#include "APIError.h"

#include <QVariant>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;

bool inInt64Range(double d)
{
    // NaN fails both comparisons.
    return d >= -kTwoTo63 && d < kTwoTo63;
}

std::optional<qint64> truncatedReal(double d)
{
    if (!std::isfinite(d) || !inInt64Range(d))
        return std::nullopt;
    return static_cast<qint64>(d); // truncates toward zero; defined inside the range
}

// strtod in the C locale whatever the process locale is: QCoreApplication may have set the user's.
locale_t cNumericLocale()
{
    static const locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

std::optional<double> strtodWhole(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    const unsigned char first = static_cast<unsigned char>(bytes.front());
    if (first == ' ' || (first >= '\t' && first <= '\r'))
        return std::nullopt;
    const char *begin = bytes.constData();
    char *end = nullptr;
    const double d = strtod_l(begin, &end, cNumericLocale());
    if (end != begin + bytes.size()) // an embedded NUL also stops here
        return std::nullopt;
    return d;
}

} // namespace

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    const double d = value.toDouble();
    if (!inInt64Range(d) || std::trunc(d) != d)
        return std::nullopt;
    return static_cast<qint64>(d);
}

namespace {
/// A sign, then ASCII digits only, inside the 64-bit range; over UTF-16 units or over bytes alike.
template<typename Char> std::optional<qint64> signedDigits(const Char *p, qsizetype length)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < length && (p[i] == Char('+') || p[i] == Char('-'))) {
        negative = p[i] == Char('-');
        ++i;
    }
    if (i == length)
        return std::nullopt;
    // Accumulate as a negative number so that the minimum fits.
    qint64 acc = 0;
    constexpr qint64 minValue = std::numeric_limits<qint64>::min();
    for (; i < length; ++i) {
        if (p[i] < Char('0') || p[i] > Char('9'))
            return std::nullopt;
        const int digit = int(p[i] - Char('0'));
        if (acc < (minValue + digit) / 10)
            return std::nullopt;
        acc = acc * 10 - digit;
    }
    if (negative)
        return acc;
    if (acc == minValue)
        return std::nullopt;
    return -acc;
}
} // namespace

std::optional<qint64> parseIntegerText(QStringView text) { return signedDigits(text.utf16(), text.size()); }

std::optional<qint64> parseIntegerText(std::string_view bytes)
{
    return signedDigits(bytes.data(), qsizetype(bytes.size()));
}

QString lenientString(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double:
        if (const auto whole = wholeNumber(value))
            return QString::number(*whole);
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return {};
    }
}

qint64 lenientInt(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        if (const auto whole = wholeNumber(value))
            return *whole;
        return truncatedReal(value.toDouble()).value_or(0);
    case QJsonValue::String: {
        const QString text = value.toString();
        if (const auto integer = parseIntegerText(text))
            return *integer;
        if (const auto real = strtodWhole(text))
            return truncatedReal(*real).value_or(0);
        return 0;
    }
    case QJsonValue::Bool: return value.toBool() ? 1 : 0;
    default: return 0;
    }
}

bool lenientBool(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::String: {
        const QString lower = value.toString().toLower();
        return lower == u"true" || lower == u"y" || lower == u"1" || lower == u"yes";
    }
    case QJsonValue::Double:
        if (const auto whole = wholeNumber(value))
            return *whole != 0;
        return false;
    default: return false;
    }
}

QString lenientString(const QJsonObject &object, QStringView key) { return lenientString(object.value(key)); }

qint64 lenientInt(const QJsonObject &object, QStringView key) { return lenientInt(object.value(key)); }

bool lenientBool(const QJsonObject &object, QStringView key) { return lenientBool(object.value(key)); }

QString sanitizedOptionalText(const QString &text)
{
    QString trimmed = trimmedWhitespace(text);
    const QString lower = trimmed.toLower();
    if (lower == u"none" || lower == u"null" || lower == u"nil" || trimmed == u"-")
        return {};
    return trimmed;
}

QString cleanedString(const QJsonObject &object, QStringView key)
{
    return sanitizedOptionalText(lenientString(object, key));
}

QString trimmedBlanks(QStringView text)
{
    // The tab and every space separator (U+3000 of Chinese input among them); line breaks stay.
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

QString trimmedWhitespace(const QString &text) { return text.trimmed(); }

QJsonObject requireObject(const QJsonValue &value, const char *record)
{
    if (value.isObject())
        return value.toObject();
    throw DecodingError(record, QString(), DecodingError::Expected::Object, value);
}
