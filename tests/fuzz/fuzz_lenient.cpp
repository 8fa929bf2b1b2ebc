// The tolerant readers of Lenient.h in both dialects, on every value of a JSON text (bare values allowed), the
// text readers on the input as text, and the operations center's one-object reply rule on the input.
#include "FuzzSupport.h"

#include "APIError.h"
#include "Lenient.h"
#include "OpsJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

/// The integer text with its sign and leading zeros written the way QString::number writes them.
QString canonicalInteger(const QString &text)
{
    const bool negative = text.startsWith(u'-');
    QString digits = text.mid(text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0);
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    return (negative && digits != u"0" ? QStringLiteral("-") : QString()) + digits;
}

void readText(const QString &text)
{
    const QString sanitized = sanitizedOptionalText(text);
    FUZZ_CHECK(sanitizedOptionalText(sanitized) == sanitized);
    const QString blanks = trimmedBlanks(text);
    FUZZ_CHECK(trimmedBlanks(blanks) == blanks);
    (void)trimmedWhitespace(text);

    if (const auto integer = parseIntegerText(text)) {
        FUZZ_CHECK(QString::number(*integer) == canonicalInteger(text));
        FUZZ_CHECK(intFromRealText(QJsonValue(text)) == *integer);
        FUZZ_CHECK(intFromTrimmedDigits(QJsonValue(text)) == *integer);
    }
}

void readValue(const QJsonValue &value)
{
    const QString text = scalarText(value);
    const qint64 integer = intFromRealText(value);
    (void)boolFromYesOrY(value);
    (void)boolFromYesOrOn(value);
    // The dialects part only on lists and objects for text, and agree on every whole number.
    if (!value.isArray() && !value.isObject())
        FUZZ_CHECK(textOrJson(value) == text);
    if (const auto whole = wholeNumber(value)) {
        FUZZ_CHECK(integer == *whole && intFromTrimmedDigits(value) == *whole);
        FUZZ_CHECK(text == QString::number(*whole));
        FUZZ_CHECK(boolFromYesOrY(value) == (*whole != 0) && boolFromYesOrOn(value) == (*whole != 0));
    }
    if (value.isString())
        readText(value.toString());
}

void readObject(const QJsonObject &object)
{
    try {
        (void)requireObject(object, "Fuzz");
    } catch (const DecodingError &) {
        FUZZ_CHECK(false); // an object is always accepted
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        FUZZ_CHECK(scalarText(object, key) == scalarText(it.value()));
        FUZZ_CHECK(intFromRealText(object, key) == intFromRealText(it.value()));
        FUZZ_CHECK(boolFromYesOrY(object, key) == boolFromYesOrY(it.value()));
        FUZZ_CHECK(textOrJson(object, key) == textOrJson(it.value()));
        FUZZ_CHECK(intFromTrimmedDigits(object, key) == intFromTrimmedDigits(it.value()));
        FUZZ_CHECK(boolFromYesOrOn(object, key) == boolFromYesOrOn(it.value()));
        FUZZ_CHECK(objectListOrEmpty(object, key) == objectListOrEmpty(it.value()));
        (void)cleanedText(object, key);
        (void)objectOrEmpty(object, key);
    }
    // A key that is not there reads as the empty value everywhere.
    const QString absent = QStringLiteral("\u0001absent");
    if (!object.contains(absent)) {
        FUZZ_CHECK(scalarText(object, absent).isEmpty() && intFromRealText(object, absent) == 0);
        FUZZ_CHECK(!boolFromYesOrY(object, absent));
        FUZZ_CHECK(textOrJson(object, absent).isEmpty() && intFromTrimmedDigits(object, absent) == 0);
        FUZZ_CHECK(!boolFromYesOrOn(object, absent) && objectListOrEmpty(object, absent).isEmpty());
    }
}

void visit(const QJsonValue &value)
{
    readValue(value);
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        readObject(object);
        for (const QJsonValue &child : object)
            visit(child);
    } else if (value.isArray()) {
        try {
            (void)requireObject(value, "Fuzz");
            FUZZ_CHECK(false); // only an object is accepted
        } catch (const DecodingError &) {}
        for (const QJsonValue &child : value.toArray())
            visit(child);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    readText(QString::fromUtf8(bytes));
    try {
        (void)opsObjectReply(bytes);
    } catch (const APIError &) {}

    // Bare values too, the way a field of a reply reaches the readers.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + bytes + "]", &error);
    if (error.error == QJsonParseError::NoError)
        visit(document.array());
    return 0;
}
