#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

// Tolerant readers of the back end's JSON: a field may come as a number, a numeric text, a boolean or a
// placeholder word, or be missing or null. None of them fails; a value they cannot use gives the empty value.
//
// The back end writes two dialects, and a field is read by the rule of the endpoint that sends it: the
// records (cards, instances, announcements, updates, billing, security) by scalarText, intFromRealText and
// boolFromYesOrY; the operations center's untyped replies by textOrJson, intFromTrimmedDigits and
// boolFromYesOrOn. Each name says the rule; the two differ in a few values, so mind which one a field reads.

/// A string unchanged; a whole number in decimal; a real in its shortest form; true/false as "True"/"False";
/// anything else (a list, an object, null, a missing key) "".
[[nodiscard]] QString scalarText(const QJsonValue &value);
[[nodiscard]] QString scalarText(const QJsonObject &object, QStringView key);

/// As scalarText, but a list or an object as compact JSON.
[[nodiscard]] QString textOrJson(const QJsonValue &value);
[[nodiscard]] QString textOrJson(const QJsonObject &object, QStringView key);

/// A whole number; a text of digits, else a text strtod reads whole (C locale, no leading white space: "1e3",
/// "0x1p4", "-3.9"), cut toward zero; a real cut toward zero; true as 1; anything else, and any value beyond
/// the 64-bit range, 0.
[[nodiscard]] qint64 intFromRealText(const QJsonValue &value);
[[nodiscard]] qint64 intFromRealText(const QJsonObject &object, QStringView key);

/// A whole number; a real cut toward zero and held to the 64-bit range; true as 1; a text that, framed by
/// blanks (line breaks are none), is an optional sign and ASCII digits inside the range; anything else 0.
[[nodiscard]] qint64 intFromTrimmedDigits(const QJsonValue &value);
[[nodiscard]] qint64 intFromTrimmedDigits(const QJsonObject &object, QStringView key);

/// A boolean; a text that lower-cased and untrimmed is "true", "y", "1" or "yes"; a whole number other than 0;
/// anything else false (a fraction too).
[[nodiscard]] bool boolFromYesOrY(const QJsonValue &value);
[[nodiscard]] bool boolFromYesOrY(const QJsonObject &object, QStringView key);

/// A boolean; a number whose whole part is not 0; a text that, framed by blanks and in any case, is "true",
/// "1", "yes" or "on"; anything else false.
[[nodiscard]] bool boolFromYesOrOn(const QJsonValue &value);
[[nodiscard]] bool boolFromYesOrOn(const QJsonObject &object, QStringView key);

/// The value under key when it is an object, else an empty object.
[[nodiscard]] QJsonObject objectOrEmpty(const QJsonObject &object, QStringView key);

/// A list of objects only; anything else, one element that is not an object included, the empty list.
[[nodiscard]] QList<QJsonObject> objectListOrEmpty(const QJsonValue &value);
[[nodiscard]] QList<QJsonObject> objectListOrEmpty(const QJsonObject &object, QStringView key);

/// Each object read into a record, in order.
template<typename Record> [[nodiscard]] QList<Record> readRecords(const QList<QJsonObject> &objects)
{
    QList<Record> records;
    records.reserve(objects.size());
    for (const QJsonObject &o : objects)
        records.append(Record::fromJson(o));
    return records;
}

/// The text, or the fallback when it reads as "".
[[nodiscard]] QString orDefault(const QString &text, const QString &fallback);

/// Trimmed of white space and line breaks; the placeholders "none", "null", "nil" (any case) and "-" become "".
[[nodiscard]] QString sanitizedOptionalText(const QString &text);

/// scalarText followed by sanitizedOptionalText.
[[nodiscard]] QString cleanedText(const QJsonObject &object, QStringView key);

/// A JSON number whose value is an integer inside the 64-bit range (12 and 12.0 alike); none otherwise.
[[nodiscard]] std::optional<qint64> wholeNumber(const QJsonValue &value);

/// A non-empty text of an optional sign and ASCII digits only, inside the 64-bit range; none otherwise.
[[nodiscard]] std::optional<qint64> parseIntegerText(QStringView text);
/// The same over a text's bytes: a byte past ASCII is not a digit, as its character is not.
[[nodiscard]] std::optional<qint64> parseIntegerText(std::string_view bytes);

/// Trims blanks (the tab and the Unicode space separators) only, keeping line breaks: what a typed field, a
/// search text or one key of a pasted list is compared by.
[[nodiscard]] QString trimmedBlanks(QStringView text);

/// Trims all Unicode white space, line breaks included.
[[nodiscard]] QString trimmedWhitespace(const QString &text);

/// The object of a record, or DecodingError saying what came instead (the record's name goes to the log only).
[[nodiscard]] QJsonObject requireObject(const QJsonValue &value, const char *record);

/// The enumeration value whose raw word is exactly `raw`, or none.
template<typename Value, typename Cases, typename RawOf>
[[nodiscard]] std::optional<Value> valueForRaw(const Cases &cases, RawOf rawOf, const QString &raw)
{
    for (Value v : cases) {
        if (rawOf(v) == raw)
            return v;
    }
    return std::nullopt;
}
