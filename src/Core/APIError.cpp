/*
 * Turns failed calls and unreadable replies into the text a user sees, and keeps technical detail
 * for the lcDecode log. A reply that is not JSON, or holds the wrong kind of value, becomes a
 * DecodingError with its description already written. A refusal's body goes through
 * extractMessage, which prefers a JSON message and falls back to the readable text of the body.
 * The checks at the end sort caught exceptions by their kind, so that callers can tell a cancelled
 * call or a lost sign-in from other failures.
 */
#include "APIError.h"

#include "HTMLScraper.h"
#include "TextCut.h"
#include "Utf8.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

/// A server's message as a person reads it: a page (or markup passed off as a message) by its readable
/// text, and no longer than a screen shows.
QString readable(const QString &message)
{
    const QString text = HTMLScraper::looksLikePage(message) ? HTMLScraper::plainMessage(message) : message;
    return textcut::bounded(text, APIError::MessageLength);
}

// The log's counterpart of DecodingError::shapeOf; the two must tell the same kinds apart.
const char *jsonTypeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return "null";
    case QJsonValue::Bool: return "bool";
    // QJsonValue has one type for all numbers; its variant shows whether a whole number is held,
    // so 5 is "integer" and 5.5 is "real".
    case QJsonValue::Double: return value.toVariant().typeId() == QMetaType::LongLong ? "integer" : "real";
    case QJsonValue::String: return "string";
    case QJsonValue::Array: return "array";
    case QJsonValue::Object: return "object";
    case QJsonValue::Undefined: break;
    }
    return "nothing";
}

QString wordFor(DecodingError::Expected expected)
{
    switch (expected) {
    case DecodingError::Expected::Object: return QStringLiteral("对象");
    case DecodingError::Expected::Array: return QStringLiteral("数组");
    case DecodingError::Expected::Integer: return QStringLiteral("整数");
    }
    return QStringLiteral("对象");
}

const char *nameOf(DecodingError::Expected expected)
{
    switch (expected) {
    case DecodingError::Expected::Object: return "object";
    case DecodingError::Expected::Array: return "array";
    case DecodingError::Expected::Integer: return "integer";
    }
    return "object";
}

} // namespace

// The shown text and the log line are made from the same arguments, but only the log gets the
// record. With record "Card", field "ids" and inList, an expected object and a found null, it logs
// "Card.ids[] expected object, found null".
DecodingError::DecodingError(const char *record, QString field, Expected expected, const QJsonValue &found, bool inList)
    : m_description(describe(field, expected, found, inList))
{
    qCDebug(lcDecode).nospace().noquote()
        << "does not decode: " << record << (field.isEmpty() ? "" : ".") << field << (inList ? "[]" : "")
        << " expected " << nameOf(expected) << ", found " << jsonTypeName(found);
}

QString DecodingError::shapeOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("空值");
    case QJsonValue::Bool: return QStringLiteral("布尔值");
    case QJsonValue::Double:
        return value.toVariant().typeId() == QMetaType::LongLong ? QStringLiteral("整数") : QStringLiteral("小数");
    case QJsonValue::String: return QStringLiteral("文本");
    case QJsonValue::Array: return QStringLiteral("数组");
    case QJsonValue::Object: return QStringLiteral("对象");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("空");
}

// The order of the cases matters: an empty field means the whole value, then comes a missing
// field, then a value of the wrong kind. A field "total" that holds a text where an integer is
// expected gives 字段 "total" 应为整数，实际为文本.
QString DecodingError::describe(const QString &field, Expected expected, const QJsonValue &found, bool inList)
{
    const QString what = wordFor(expected);
    if (field.isEmpty())
        return QStringLiteral("应为%1，实际为%2").arg(what, shapeOf(found));
    // Inside a list the field itself was there, so an undefined element is not reported as a
    // missing field but falls to the sentence below, as "空".
    if (found.isUndefined() && !inList)
        return QStringLiteral("缺少字段 \"%1\"").arg(field);
    // Passing all the values to one arg call fills the places in a single pass, so a "%2" inside a
    // field name is left as it is.
    return QStringLiteral("字段 \"%1\" %2应为%3，实际为%4")
        .arg(field, inList ? QStringLiteral("的条目") : QString(), what, shapeOf(found));
}

DecodingError DecodingError::parseFailure(const QString &path, const QJsonParseError &error)
{
    logParseFailure(path, error);
    switch (error.error) {
    case QJsonParseError::IllegalUTF8String: return DecodingError(QStringLiteral("返回的数据含有无效的文字编码"));
    case QJsonParseError::DeepNesting: return DecodingError(QStringLiteral("返回的数据嵌套层级过深"));
    case QJsonParseError::DocumentTooLarge: return DecodingError(QStringLiteral("返回的数据过大"));
    // Plain syntax errors, such as a reply cut off halfway, share this text; their exact cause is
    // in the log line written above.
    default: return DecodingError(QStringLiteral("返回的数据不完整或格式错误"));
    }
}

void DecodingError::logParseFailure(const QString &path, const QJsonParseError &error)
{
    // The path without its query, which may carry a token.
    qCDebug(lcDecode).nospace().noquote() << "reply to " << path.section(u'?', 0, 0)
                                          << " is not JSON: " << error.errorString() << " at offset " << error.offset;
}

APIError APIError::http(int status, const QString &message)
{
    return APIError(Kind::Http, status, textcut::bounded(message, MessageLength));
}

QString APIError::errorDescription() const
{
    switch (m_kind) {
    case Kind::Transport:
    case Kind::Server: return m_text;
    case Kind::Http:
        // The status is shown only when there is no message: status 502 with an empty text gives
        // "请求失败 (HTTP 502)".
        if (m_text.isEmpty())
            return QStringLiteral("请求失败 (HTTP %1)").arg(m_status);
        return m_text;
    case Kind::Decoding: return QStringLiteral("数据解析失败：") + m_text;
    case Kind::NotAuthenticated: return QStringLiteral("登录已失效，请重新登录");
    case Kind::InvalidResponse: return QStringLiteral("服务器返回异常");
    case Kind::Cancelled: return QStringLiteral("请求已取消");
    }
    return QStringLiteral("服务器返回异常");
}

// An empty result means that no message was found, and callers choose their own words then, as
// http errors do with the status.
QString APIError::extractMessage(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isObject()) {
        const QJsonObject object = document.object();
        // The order is the priority, and an empty or non-text member is passed over:
        // {"msg":"","error":"x"} gives "x".
        for (const char *key : {"msg", "error", "detail", "message"}) {
            const QJsonValue value = object.value(QLatin1String(key));
            if (value.isString() && !value.toString().isEmpty())
                return readable(value.toString());
        }
        // toObject gives an empty object when "data" is missing or of another type, so the lookup
        // then finds nothing instead of failing.
        const QJsonValue nested = object.value(QLatin1String("data")).toObject().value(QLatin1String("msg"));
        if (nested.isString())
            return readable(nested.toString());
        // Stopping here keeps the raw JSON of an object without a message off the screen. Other
        // valid JSON, such as an array, goes on to the text path below.
        return {};
    }
    const QString text = decodeUtf8OrEmpty(body);
    if (text.isEmpty())
        return {};
    return textcut::bounded(HTMLScraper::plainMessage(text), MessageLength);
}

namespace {

/// Whether the error is an APIError of that kind.
bool isKind(const std::exception_ptr &error, APIError::Kind kind)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it is answered first.
    if (!error)
        return false;
    try {
        // An exception_ptr does not show its type, so the error is thrown again and caught here;
        // neither catch lets it out, and the caller's pointer stays usable.
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return e.kind() == kind;
    } catch (...) {
        return false;
    }
}

} // namespace

bool APIError::isCancellation(const std::exception_ptr &error) { return isKind(error, Kind::Cancelled); }

bool APIError::isLostSignIn(const std::exception_ptr &error) { return isKind(error, Kind::NotAuthenticated); }
