/*
 * Builds the bytes of a request out of names, values and files, keeping no state between calls.
 * The pairs of a Fields map come out sorted by name, since QMap iterates in key order, so equal
 * maps give equal form and query text. Two functions, jsonEscape and tokenHeader, throw
 * APIError::server rather than return something that cannot be sent.
 */
#include "APIEncoding.h"

#include "APIError.h"
#include "Utf8.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace {

// Needs a code point that is no surrogate; formComponent replaces those first. For example U+20AC
// takes the three-byte branch and gives E2 82 AC.
void appendUtf8(QByteArray &out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

/// Percent-encodes everything but letters, marks and numbers of any script and "-._~"; a lone surrogate
/// (which has no UTF-8 form) is written as U+FFFD.
QByteArray formComponent(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text.at(i).unicode();
        // The bounds test comes before the look at the next unit, so a high surrogate at the very
        // end falls to the replacement branch below. A full pair is one code point, and the extra
        // step of i skips its second half.
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        } else if (QChar::isSurrogate(cp)) {
            cp = QChar::ReplacementCharacter;
        }
        QByteArray utf8;
        appendUtf8(utf8, cp);
        // Kept characters go out as raw UTF-8, so "é" stays two plain bytes, while a space becomes
        // %20 and "+" becomes %2B.
        const bool keep = QChar::isLetterOrNumber(cp) || QChar::isMark(cp) || cp == U'-' || cp == U'.' || cp == U'_'
                          || cp == U'~';
        if (keep) {
            out.append(utf8);
        } else {
            for (const char byte : std::as_const(utf8)) {
                out.append('%');
                out.append(hex[(uchar(byte) >> 4) & 0xF]);
                out.append(hex[uchar(byte) & 0xF]);
            }
        }
    }
    return out;
}

/// A query name or value: everything but the unreserved ASCII characters is encoded, "+" and "&" included.
QByteArray queryComponent(const QString &text) { return QUrl::toPercentEncoding(text); }

} // namespace

namespace api_encoding {

QByteArray formEncode(const Fields &fields)
{
    QByteArray body;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        // An empty body means the first pair: even an empty name and value add "=", so each later
        // pair gets its "&".
        if (!body.isEmpty())
            body.append('&');
        body.append(formComponent(it.key()) + '=' + formComponent(it.value()));
    }
    return body;
}

// Unlike formEncode, this also encodes letters outside ASCII: "é" becomes %C3%A9.
QByteArray queryEncode(const Fields &query)
{
    QByteArray encoded;
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        if (!encoded.isEmpty())
            encoded.append('&');
        encoded.append(queryComponent(it.key()) + '=' + queryComponent(it.value()));
    }
    return encoded;
}

Multipart multipart(const Fields &fields, const QList<MultipartFile> &files)
{
    const QByteArray boundary = "----VantrelAdmin"
                                + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    const QByteArray crlf = "\r\n";
    QByteArray body;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        body += "--" + boundary + crlf;
        body += "Content-Disposition: form-data; name=\"" + it.key().toUtf8() + '"' + crlf + crlf;
        body += it.value().toUtf8() + crlf;
    }
    for (const MultipartFile &file : files) {
        body += "--" + boundary + crlf;
        body += "Content-Disposition: form-data; name=\"" + file.fieldName.toUtf8() + "\"; filename=\""
                + file.fileName.toUtf8() + '"' + crlf;
        body += "Content-Type: " + file.mimeType.toUtf8() + crlf + crlf;
        // The line break after the data belongs to the next delimiter, not to the file, whose
        // bytes go in unchanged.
        body += file.data + crlf;
    }
    // The trailing "--" marks the end of the body; with no fields and no files this line is all
    // there is.
    body += "--" + boundary + "--" + crlf;
    return Multipart{"multipart/form-data; boundary=" + boundary, body};
}

QByteArray jsonBody(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

QString jsonEscape(const QString &text)
{
    // A QJsonDocument holds an array or object at its top, not a bare string, so the text travels
    // in a one-element array and the brackets are cut off afterwards.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    const std::optional<QString> decoded = decodeUtf8Strict(json);
    // The shortest valid result is the four characters [""], from an empty text; the shape is
    // checked before the cut below relies on it.
    if (!decoded || decoded->size() < 4 || !decoded->startsWith(QLatin1String("[\""))
        || !decoded->endsWith(QLatin1String("\"]")))
        throw APIError::server(QStringLiteral("文本无法编码为 JSON"));
    return decoded->mid(1, decoded->size() - 2);
}

bool isHeaderSafe(QStringView value)
{
    // The test for empty is needed because all_of is true for an empty range. A space (0x20) fails
    // too.
    return !value.isEmpty() && std::all_of(value.begin(), value.end(), [](QChar c) {
        return c.unicode() >= 0x21 && c.unicode() <= 0x7E;
    });
}

QByteArray tokenHeader(const QString &token)
{
    // Every way in checks the token already; this keeps a header line from ever being split by one.
    if (!isHeaderSafe(token))
        throw APIError::server(QStringLiteral("无法获取 CSRF 令牌"));
    // Nothing is lost in Latin-1, as the check above lets through ASCII only.
    return token.toLatin1();
}

} // namespace api_encoding
