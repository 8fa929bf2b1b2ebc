/*
 * Turns raw request bytes into checked values and builds the replies sent back. parseRequestHead
 * comes first: it fills an HttpRequest and gives the number of body bytes to wait for, or the
 * status to refuse with. A form body can then be read by parseUrlEncoded or parseMultipart into
 * the same FieldMap. These decoders refuse bad input as a whole instead of returning part of it,
 * and share the strict decodeUtf8. The JSON, text and HTML reply builders all end in withBody.
 * Nothing here keeps state between calls.
 */
#include "Http.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QUrl>

#include <utility>

namespace devbackend {

// Compares exact bytes, so the caller must pass the name in lower case, as parseRequestHead stores
// it. The first match wins; a missing header and an empty one both give an empty array.
QByteArray HttpRequest::header(const QByteArray &lowerName) const
{
    for (const auto &h : headers) {
        if (h.first == lowerName)
            return h.second;
    }
    return {};
}

QMap<QByteArray, QByteArray> HttpRequest::cookies() const
{
    QMap<QByteArray, QByteArray> result;
    for (const auto &h : headers) {
        if (h.first != "cookie")
            continue;
        for (const QByteArray &part : h.second.split(';')) {
            const QByteArray item = part.trimmed();
            const qsizetype eq = item.indexOf('=');
            // Skips items without "=" and items with an empty name.
            if (eq <= 0)
                continue;
            const QByteArray name = item.left(eq).trimmed();
            // Cut at the first "=", so "a=b=c" gives the value "b=c".
            QByteArray value = item.mid(eq + 1).trimmed();
            // The size test keeps a lone quote, which both starts and ends with itself.
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            // The first cookie of a name wins, as browsers send the most specific one first.
            if (!result.contains(name))
                result.insert(name, value);
        }
    }
    return result;
}

HttpResponse HttpResponse::json(int status, const QJsonObject &object)
{
    return rawJson(status, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

HttpResponse HttpResponse::json(int status, const QJsonArray &array)
{
    return rawJson(status, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

HttpResponse HttpResponse::withBody(int status, const char *contentType, QByteArray body)
{
    HttpResponse r;
    r.status = status;
    r.contentType = contentType;
    r.body = std::move(body);
    return r;
}

HttpResponse HttpResponse::rawJson(int status, const QByteArray &jsonBytes)
{
    return withBody(status, "application/json; charset=utf-8", jsonBytes);
}

HttpResponse HttpResponse::message(int status, const QString &msg)
{
    return json(status, QJsonObject{{QStringLiteral("msg"), msg}});
}

HttpResponse HttpResponse::ok(const QString &msg, const QJsonObject &extra)
{
    QJsonObject o = extra;
    // Inserted after extra was copied, so these two keys replace any of the same name in it.
    o.insert(QStringLiteral("code"), 0);
    o.insert(QStringLiteral("msg"), msg);
    return json(200, o);
}

HttpResponse HttpResponse::text(int status, const QString &text)
{
    return withBody(status, "text/plain; charset=utf-8", text.toUtf8());
}

HttpResponse HttpResponse::html(int status, const QString &html)
{
    return withBody(status, "text/html; charset=utf-8", html.toUtf8());
}

// The body stays empty; the client follows the Location header.
HttpResponse HttpResponse::redirect(const QByteArray &location, int status)
{
    HttpResponse r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.headers.append({"Location", location});
    return r;
}

// A status missing from the table still gets a phrase, so the status line keeps its shape. Add new
// codes here.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
    }
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the input an error instead of holding it
    // for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // decode works lazily: the bytes are converted by the assignment to text, so the error flag
    // means nothing before it.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Collects bytes first and decodes UTF-8 once at the end, because one character may span several
// escapes: "%E4%BD%A0" is three bytes but one character.
std::optional<QString> decodeComponent(const QByteArray &raw)
{
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        if (c == '+') {
            out.append(' ');
        } else if (c == '%') {
            // Both digits must exist: "%4" has size 2, and 0 + 2 >= 2 refuses it, while "%41"
            // passes.
            if (i + 2 >= raw.size())
                return std::nullopt;
            const int hi = hexValue(raw.at(i + 1));
            const int lo = hexValue(raw.at(i + 2));
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // "%4A" gives 4 * 16 + 10 = 74, the letter J. The loop's own step then passes the "%"
            // and the line below passes the digits.
            out.append(char(hi * 16 + lo));
            i += 2;
        } else {
            out.append(c);
        }
    }
    return decodeUtf8(out);
}

// Finds a parameter after the main value, which is part 0 and is skipped. The name must be given
// in lower case; the value keeps its case and loses surrounding quotes. A missing parameter and an
// empty one look the same to the caller.
QByteArray headerParam(const QByteArray &value, const QByteArray &name)
{
    const QList<QByteArray> parts = value.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts.at(i).trimmed();
        const qsizetype eq = p.indexOf('=');
        if (eq <= 0)
            continue;
        if (p.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray v = p.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return {};
}

} // namespace

std::optional<FieldMap> parseUrlEncoded(const QByteArray &data)
{
    FieldMap fields;
    // An empty body is a valid form without fields, not a failure.
    if (data.isEmpty())
        return fields;
    for (const QByteArray &pair : data.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        // A pair without "=" is a key with an empty value. The split comes before decoding, so an
        // escaped "&" or "=" stays part of the text.
        const auto key = decodeComponent(eq < 0 ? pair : pair.left(eq));
        const auto value = decodeComponent(eq < 0 ? QByteArray() : pair.mid(eq + 1));
        if (!key || !value)
            return std::nullopt;
        // The first value of a repeated key is kept, as in parseMultipart.
        if (!fields.contains(*key))
            fields.insert(*key, *value);
    }
    return fields;
}

QByteArray multipartBoundary(const QByteArray &contentType) { return headerParam(contentType, "boundary"); }

// Also used on Content-Disposition, where it yields "form-data".
QByteArray mediaType(const QByteArray &contentType)
{
    const qsizetype semi = contentType.indexOf(';');
    return (semi < 0 ? contentType : contentType.left(semi)).trimmed().toLower();
}

// Walks from delimiter to delimiter. At the top of each pass pos is at the first "-" of one, and
// what follows it decides: "--" ends the body, a line break starts a part, and anything else,
// including the end of the data, refuses the body.
std::optional<FieldMap> parseMultipart(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray boundary = multipartBoundary(contentType);
    if (boundary.isEmpty() || boundary.size() > 200)
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    FieldMap fields;

    // Bytes before the first delimiter are skipped.
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return std::nullopt;
    int parts = 0;
    while (true) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return fields; // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            return std::nullopt;
        const QByteArray headerBlock = body.mid(pos, headerEnd - pos);
        const qsizetype contentStart = headerEnd + 4;
        // The line break before a delimiter belongs to the delimiter, so it is searched for with
        // it and stays out of the value.
        const qsizetype next = body.indexOf("\r\n" + delimiter, contentStart);
        if (next < 0)
            return std::nullopt;
        // File parts count too; the 501st part refuses the body.
        if (++parts > 500)
            return std::nullopt;

        QByteArray disposition;
        for (const QByteArray &line : headerBlock.split('\n')) {
            const QByteArray l = line.trimmed();
            const qsizetype colon = l.indexOf(':');
            if (colon <= 0)
                return std::nullopt;
            if (l.left(colon).trimmed().toLower() == "content-disposition")
                disposition = l.mid(colon + 1).trimmed();
        }
        if (mediaType(disposition) != "form-data")
            return std::nullopt;
        const QByteArray nameBytes = headerParam(disposition, "name");
        if (nameBytes.isEmpty())
            return std::nullopt;
        bool isFile = false;
        // The prefix test also covers the "filename*" form.
        for (const QByteArray &param : disposition.split(';').mid(1))
            isFile = isFile || param.trimmed().toLower().startsWith("filename");
        if (!isFile) {
            const auto name = decodeUtf8(nameBytes);
            const auto value = decodeUtf8(body.mid(contentStart, next - contentStart));
            if (!name || !value)
                return std::nullopt;
            if (!fields.contains(*name))
                fields.insert(*name, *value);
        }
        // Steps over the line break only. With the delimiter "--X" and next at 50, pos becomes 52
        // and the next pass moves it to 55.
        pos = next + 2;
    }
}

RequestHead parseRequestHead(const QByteArray &head, const ServerLimits &lim)
{
    RequestHead result;
    HttpRequest &request = result.request;
    // Returns what has been filled in so far together with the error, so the fields below are set
    // as soon as they are checked.
    const auto refuse = [&result](int status, const QString &message) {
        result.errorStatus = status;
        result.errorMessage = message;
        return result;
    };
    const QList<QByteArray> lines = head.split('\n');
    QByteArray requestLine = lines.value(0);
    if (requestLine.endsWith('\r'))
        requestLine.chop(1);
    const QList<QByteArray> parts = requestLine.split(' ');
    // Two blanks in a row give an empty fourth part and are refused.
    if (parts.size() != 3)
        return refuse(400, QStringLiteral("请求行格式错误"));
    const QByteArray &method = parts.at(0);
    const QByteArray &target = parts.at(1);
    const QByteArray &version = parts.at(2);
    bool methodOk = !method.isEmpty() && method.size() <= 16;
    for (char c : method)
        methodOk = methodOk && c >= 'A' && c <= 'Z';
    if (!methodOk || !target.startsWith('/') || target.size() > 8192)
        return refuse(400, QStringLiteral("请求行格式错误"));
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return refuse(505, QStringLiteral("不支持的 HTTP 版本"));
    request.method = method;
    request.version = version;

    const qsizetype q = target.indexOf('?');
    const QByteArray rawPath = q < 0 ? target : target.left(q);
    request.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
    // The query was cut off before decoding, so "%3F" in a path stays a question mark of the path.
    // Unlike in form data, "+" is kept as it is.
    const auto path = decodeUtf8(QByteArray::fromPercentEncoding(rawPath));
    if (!path || path->contains(QChar(0)))
        return refuse(400, QStringLiteral("请求路径编码错误"));
    request.path = *path;

    // The request line is not counted: with a limit of 100, 101 lines pass and 102 are refused.
    if (lines.size() - 1 > lim.maxHeaderCount)
        return refuse(431, QStringLiteral("请求头过多"));
    qint64 contentLength = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        // A leading blank would continue the previous header line; such folded headers are not
        // accepted.
        if (line.isEmpty() || line.startsWith(' ') || line.startsWith('\t'))
            return refuse(400, QStringLiteral("请求头格式错误"));
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return refuse(400, QStringLiteral("请求头格式错误"));
        const QByteArray name = line.left(colon).toLower();
        for (char c : name) {
            // The name was not trimmed, so "Host :" fails here. Bytes from 0x80 up fail as well:
            // as signed char they are negative and meet the first test, as unsigned char the
            // second.
            if (c <= 0x20 || c >= 0x7f || c == '(' || c == ')' || c == ',' || c == '/' || c == ';' || c == '<'
                || c == '>' || c == '=' || c == '@' || c == '[' || c == ']' || c == '{' || c == '}' || c == '"')
                return refuse(400, QStringLiteral("请求头格式错误"));
        }
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            // Eighteen digits always fit a qint64. Checking the digits by hand also rules out a
            // sign, which toLongLong would take.
            bool ok = !value.isEmpty() && value.size() <= 18;
            for (char c : value)
                ok = ok && c >= '0' && c <= '9';
            const qint64 n = ok ? value.toLongLong(&ok) : -1;
            // A repeated header is accepted if the number is equal; two different lengths would
            // leave the end of the body unclear.
            if (!ok || (contentLength >= 0 && contentLength != n))
                return refuse(400, QStringLiteral("Content-Length 无效"));
            contentLength = n;
        } else if (name == "transfer-encoding") {
            // The end of a body is found by its length alone, so a chunked one could not be told
            // from the next request.
            return refuse(501, QStringLiteral("不支持分块传输，请发送 Content-Length"));
        }
        request.headers.append({name, value});
    }

    const QByteArray connection = request.header("connection").toLower();
    // HTTP/1.0 closes unless asked to stay open; HTTP/1.1 stays open unless asked to close.
    if (version == "HTTP/1.0")
        result.keepAlive = connection.contains("keep-alive");
    else
        result.keepAlive = !connection.contains("close");

    // Refused from the announced length, before the body is waited for.
    if (contentLength > lim.maxBodyBytes)
        return refuse(413, QStringLiteral("请求体过大"));
    result.bodyLength = contentLength < 0 ? 0 : contentLength;
    result.expectsContinue = result.bodyLength > 0 && request.header("expect").toLower() == "100-continue";
    return result;
}

QByteArray percentEncode(const QString &text) { return QUrl::toPercentEncoding(text); }

QString formatDate(const QDateTime &utc)
{
    if (!utc.isValid())
        return {};
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace devbackend
