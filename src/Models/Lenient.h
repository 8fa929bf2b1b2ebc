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

/// A string unchanged; a whole number in decimal; a real in its shortest form; true/false as "True"/"False";
/// anything else "".
[[nodiscard]] QString lenientString(const QJsonValue &value);
[[nodiscard]] QString lenientString(const QJsonObject &object, QStringView key);

/// A whole number; a text of digits, else a text strtod reads whole (C locale), cut toward zero; a real cut
/// toward zero; true as 1; anything else, and any value beyond the 64-bit range, 0.
[[nodiscard]] qint64 lenientInt(const QJsonValue &value);
[[nodiscard]] qint64 lenientInt(const QJsonObject &object, QStringView key);

/// A boolean; a text that lower-cased is "true", "y", "1" or "yes"; a whole number other than 0; else false.
[[nodiscard]] bool lenientBool(const QJsonValue &value);
[[nodiscard]] bool lenientBool(const QJsonObject &object, QStringView key);

/// Trimmed of white space and line breaks; the placeholders "none", "null", "nil" (any case) and "-" become "".
[[nodiscard]] QString sanitizedOptionalText(const QString &text);

/// lenientString followed by sanitizedOptionalText.
[[nodiscard]] QString cleanedString(const QJsonObject &object, QStringView key);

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

// A nested list decodes as a whole: anything but a list of objects gives the empty list.
template<typename T> QList<T> wholeListOrEmpty(const QJsonValue &value)
{
    if (!value.isArray())
        return {};
    const QJsonArray array = value.toArray();
    QList<T> list;
    list.reserve(array.size());
    for (const auto &element : array) {
        if (!element.isObject())
            return {};
        list.append(T::fromJson(element));
    }
    return list;
}
