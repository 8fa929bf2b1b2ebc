/*
 * Reads loosely typed JSON values as integers, booleans and text, with a default where nothing
 * usable is found. The object-and-key overloads fetch the value and pass it to the single-value
 * reader; a missing key arrives there as undefined and takes its default branch. Two integer
 * readers and two boolean readers differ on purpose-relevant details such as trimming, overflow
 * and accepted words, so they are not interchangeable. Only requireObject throws; the other
 * readers report failure through their result.
 */
#include "Lenient.h"

#include "APIError.h"

#include <QJsonDocument>
#include <QVariant>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <locale.h>

namespace {

// 2^63 is exact as a double, while the largest qint64, 2^63 - 1, is not and would round up to it.
// Hence the strict upper bound and the inclusive lower one.
constexpr double kTwoTo63 = 9223372036854775808.0;

bool inInt64Range(double d)
{
    // NaN fails both comparisons.
    return d >= -kTwoTo63 && d < kTwoTo63;
}

std::optional<qint64> truncatedReal(double d)
{
    // Casting a double outside the range to qint64 is undefined behaviour, so the check has to
    // come before the cast. 2.7 gives 2 and -2.7 gives -2.
    if (!std::isfinite(d) || !inInt64Range(d))
        return std::nullopt;
    return static_cast<qint64>(d); // truncates toward zero; defined inside the range
}

// strtod in the C locale whatever the process locale is: QCoreApplication may have set the user's.
locale_t cNumericLocale()
{
    // Created once, on first use, and kept for the life of the process; initialising a local
    // static is thread-safe.
    static const locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

std::optional<double> strtodWhole(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    const unsigned char first = static_cast<unsigned char>(bytes.front());
    // strtod would skip leading white space by itself, so " 5" has to be refused here.
    if (first == ' ' || (first >= '\t' && first <= '\r'))
        return std::nullopt;
    const char *begin = bytes.constData();
    char *end = nullptr;
    const double d = strtod_l(begin, &end, cNumericLocale());
    // The number must use up the whole text: "1e3" passes, "12abc" and "5 " do not. strtod also
    // takes "inf" and "nan", which truncatedReal later refuses.
    if (end != begin + bytes.size()) // an embedded NUL also stops here
        return std::nullopt;
    return d;
}

} // namespace

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // The variant holds a LongLong when the value is stored as an integer. Taking that avoids a
    // detour through double, which would turn 9007199254740993 into 9007199254740992.
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    const double d = value.toDouble();
    // A whole value stored as a double still counts, so 5.0 gives 5, while 2.5 gives nothing.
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
    // Catches the empty text and a sign with no digits after it.
    if (i == length)
        return std::nullopt;
    // Accumulate as a negative number so that the minimum fits.
    qint64 acc = 0;
    constexpr qint64 minValue = std::numeric_limits<qint64>::min();
    for (; i < length; ++i) {
        // Bytes of multi-byte UTF-8 characters fail here too: as signed chars they are below '0',
        // as unsigned ones above '9'.
        if (p[i] < Char('0') || p[i] > Char('9'))
            return std::nullopt;
        const int digit = int(p[i] - Char('0'));
        // Tests for overflow before it can happen. With acc at -922337203685477580, a digit 8
        // gives exactly the minimum and passes; for a digit 9 the bound is -922337203685477579, so
        // the text is refused.
        if (acc < (minValue + digit) / 10)
            return std::nullopt;
        acc = acc * 10 - digit;
    }
    if (negative)
        return acc;
    // The minimum has no positive counterpart, so 9223372036854775808 without a minus sign is
    // refused instead of overflowing in the negation below.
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

QString scalarText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double:
        // Whole numbers go through the integer path, so large ids print all their digits instead
        // of an exponent. Other numbers get the shortest text that reads back as the same double.
        if (const auto whole = wholeNumber(value))
            return QString::number(*whole);
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return {};
    }
}

QString textOrJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default: return scalarText(value);
    }
}

qint64 intFromRealText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        if (const auto whole = wholeNumber(value))
            return *whole;
        return truncatedReal(value.toDouble()).value_or(0);
    case QJsonValue::String: {
        const QString text = value.toString();
        // Integer text is tried first because a double cannot hold every 64-bit value exactly.
        // Only then does "3.9" become 3 and "1e3" become 1000; "1e30" is out of range and gives 0.
        // Text is not trimmed, so " 42" gives 0.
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

qint64 intFromTrimmedDigits(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double: {
        if (const auto whole = wholeNumber(value))
            return *whole;
        const double d = value.toDouble();
        if (const auto cut = truncatedReal(d))
            return *cut;
        if (std::isnan(d))
            return 0;
        // A number out of range is clamped to the nearest limit here, where intFromRealText would
        // give 0: 1e30 becomes the largest qint64.
        return d > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    case QJsonValue::Bool: return value.toBool() ? 1 : 0;
    // Blanks around the digits are allowed but fractions are not: " 42 " gives 42, "3.9" gives 0.
    case QJsonValue::String: return parseIntegerText(trimmedBlanks(value.toString())).value_or(0);
    default: return 0;
    }
}

namespace {
bool isWord(const QString &lower, std::initializer_list<QStringView> words)
{
    // Matches the whole word exactly, so the caller must lower the text first.
    return std::find(words.begin(), words.end(), QStringView(lower)) != words.end();
}
} // namespace

bool boolFromYesOrY(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    // The text is not trimmed: "YES" is true, " yes" and "on" are false.
    case QJsonValue::String: return isWord(value.toString().toLower(), {u"true", u"y", u"1", u"yes"});
    case QJsonValue::Double:
        // Only a whole number other than zero is true; 1.5 is false here but true in
        // boolFromYesOrOn.
        if (const auto whole = wholeNumber(value))
            return *whole != 0;
        return false;
    default: return false;
    }
}

bool boolFromYesOrOn(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    // The fraction is dropped before the test, so 0.5 is false and 1.5 is true.
    case QJsonValue::Double: return std::trunc(value.toDouble()) != 0.0;
    // Trimmed first, so " On " is true; the single letter "y" is not accepted.
    case QJsonValue::String: return isWord(trimmedBlanks(value.toString()).toLower(), {u"true", u"1", u"yes", u"on"});
    default: return false;
    }
}

QString scalarText(const QJsonObject &object, QStringView key) { return scalarText(object.value(key)); }

QString textOrJson(const QJsonObject &object, QStringView key) { return textOrJson(object.value(key)); }

qint64 intFromRealText(const QJsonObject &object, QStringView key) { return intFromRealText(object.value(key)); }

qint64 intFromTrimmedDigits(const QJsonObject &object, QStringView key)
{
    return intFromTrimmedDigits(object.value(key));
}

bool boolFromYesOrY(const QJsonObject &object, QStringView key) { return boolFromYesOrY(object.value(key)); }

bool boolFromYesOrOn(const QJsonObject &object, QStringView key) { return boolFromYesOrOn(object.value(key)); }

QJsonObject objectOrEmpty(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    return value.isObject() ? value.toObject() : QJsonObject();
}

QList<QJsonObject> objectListOrEmpty(const QJsonValue &value)
{
    if (!value.isArray())
        return {};
    const QJsonArray array = value.toArray();
    QList<QJsonObject> list;
    list.reserve(array.size());
    for (const QJsonValue &element : array) {
        // One element of another type discards the whole list, so callers get either a complete
        // list or an empty one: [{}, 3] gives none.
        if (!element.isObject())
            return {};
        list.append(element.toObject());
    }
    return list;
}

QList<QJsonObject> objectListOrEmpty(const QJsonObject &object, QStringView key)
{
    return objectListOrEmpty(object.value(key));
}

// Only an empty text is replaced; one made of spaces is kept.
QString orDefault(const QString &text, const QString &fallback) { return text.isEmpty() ? fallback : text; }

QString sanitizedOptionalText(const QString &text)
{
    QString trimmed = trimmedWhitespace(text);
    const QString lower = trimmed.toLower();
    // The comparison covers the whole trimmed text: " NULL " becomes empty, "none yet" stays.
    if (lower == u"none" || lower == u"null" || lower == u"nil" || trimmed == u"-")
        return {};
    return trimmed;
}

QString cleanedText(const QJsonObject &object, QStringView key)
{
    // The value becomes text before it is cleaned, so a number 0 gives "0" and a JSON null gives
    // empty text.
    return sanitizedOptionalText(scalarText(object, key));
}

QString trimmedBlanks(QStringView text)
{
    // The tab and every space separator (U+3000 of Chinese input among them); line breaks stay.
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The begin < end test stops the scan on a text of nothing but blanks, which then comes out
    // empty.
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

// Unlike trimmedBlanks, this also removes line breaks at both ends.
QString trimmedWhitespace(const QString &text) { return text.trimmed(); }

QJsonObject requireObject(const QJsonValue &value, const char *record)
{
    if (value.isObject())
        return value.toObject();
    // The field name is left empty because the record itself has the wrong type, not one of its
    // members.
    throw DecodingError(record, QString(), DecodingError::Expected::Object, value);
}
