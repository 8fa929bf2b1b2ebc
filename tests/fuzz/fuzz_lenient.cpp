// The tolerant readers of Lenient.h and the operations center's dictionary readers, on every value of a
// JSON text (bare values allowed), and the text readers on the input as text.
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
        FUZZ_CHECK(lenientInt(QJsonValue(text)) == *integer);
    }
}

void readValue(const QJsonValue &value)
{
    const QString text = lenientString(value);
    const qint64 integer = lenientInt(value);
    (void)lenientBool(value);
    if (const auto whole = wholeNumber(value)) {
        FUZZ_CHECK(integer == *whole);
        FUZZ_CHECK(text == QString::number(*whole));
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
        FUZZ_CHECK(lenientString(object, key) == lenientString(it.value()));
        FUZZ_CHECK(lenientInt(object, key) == lenientInt(it.value()));
        FUZZ_CHECK(lenientBool(object, key) == lenientBool(it.value()));
        (void)cleanedString(object, key);
        (void)dictStr(object, key);
        (void)dictInt(object, key);
        (void)dictBool(object, key);
        (void)dictObject(object, key);
        (void)dictObjectList(object, key);
    }
    // A key that is not there reads as the empty value everywhere.
    const QString absent = QStringLiteral("\u0001absent");
    if (!object.contains(absent)) {
        FUZZ_CHECK(lenientString(object, absent).isEmpty() && lenientInt(object, absent) == 0);
        FUZZ_CHECK(dictStr(object, absent).isEmpty() && dictInt(object, absent) == 0 && !dictBool(object, absent));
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
