#pragma once
// Request and reply values of the local back end, and the decoders of the bodies it accepts.

#include <QByteArray>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

namespace devbackend {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;
using FieldMap = QMap<QString, QString>;

struct HttpRequest {
    QByteArray method;
    QString path;        // percent-decoded, without the query
    QByteArray rawQuery; // as sent, after "?"
    QByteArray version;  // "HTTP/1.1" or "HTTP/1.0"
    HeaderList headers;  // names in lower case
    QByteArray body;
    QHostAddress peer;

    [[nodiscard]] QByteArray header(const QByteArray &lowerName) const;
    [[nodiscard]] QMap<QByteArray, QByteArray> cookies() const;
};

struct ServerLimits {
    qsizetype maxHeaderBytes = 16 * 1024;
    int maxHeaderCount = 100;
    // Fits the largest import: 100,000 keys of 64 characters, url-encoded with their line breaks.
    qsizetype maxBodyBytes = 24 * 1024 * 1024;
    int idleTimeoutMs = 30000;
    int maxConnections = 256;
};

// A request head read by parseRequestHead. On a refusal, request holds what was read before it (for the log).
struct RequestHead {
    HttpRequest request; // method, path, rawQuery, version and headers; no body or peer
    qsizetype bodyLength = 0;
    bool keepAlive = true;
    bool expectsContinue = false; // a body follows and the client waits for "100 Continue"
    int errorStatus = 0;          // non-zero: the request is refused with this status and message
    QString errorMessage;
};

// The request line and header lines, without the blank line that ends them.
[[nodiscard]] RequestHead parseRequestHead(const QByteArray &head, const ServerLimits &limits);

struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    HeaderList headers; // extra headers (Location, Set-Cookie, Allow)
    // Set for a reply made off the main thread: called with the function that sends the finished reply
    // (on the main thread), so other connections are answered meanwhile.
    std::function<void(std::function<void(const struct HttpResponse &)>)> deferred;

    HttpResponse &withHeader(const QByteArray &name, const QByteArray &value)
    {
        headers.append({name, value});
        return *this;
    }

    static HttpResponse json(int status, const QJsonObject &object);
    static HttpResponse json(int status, const QJsonArray &array);
    static HttpResponse rawJson(int status, const QByteArray &jsonBytes);
    static HttpResponse message(int status, const QString &msg); // {"msg": msg}
    static HttpResponse ok(const QString &msg = QStringLiteral("ok"), const QJsonObject &extra = {});
    static HttpResponse text(int status, const QString &text);
    static HttpResponse html(int status, const QString &html);
    static HttpResponse redirect(const QByteArray &location, int status = 302);
    /// A reply of that status and content type carrying the bytes.
    static HttpResponse withBody(int status, const char *contentType, QByteArray body);
};

[[nodiscard]] QByteArray reasonPhrase(int status);

// Strict UTF-8: bad bytes give no value instead of replacement characters.
[[nodiscard]] std::optional<QString> decodeUtf8(const QByteArray &bytes);

// "a=b&c=d" with "+" as a blank and percent escapes; none on bad escapes or bad UTF-8.
[[nodiscard]] std::optional<FieldMap> parseUrlEncoded(const QByteArray &data);

// A multipart/form-data body; file parts are skipped. None when the body does not follow the boundary.
[[nodiscard]] std::optional<FieldMap> parseMultipart(const QByteArray &body, const QByteArray &contentType);

// The parameter "boundary" of a Content-Type value, unquoted.
[[nodiscard]] QByteArray multipartBoundary(const QByteArray &contentType);

// The media type of a Content-Type value in lower case, without parameters.
[[nodiscard]] QByteArray mediaType(const QByteArray &contentType);

[[nodiscard]] QByteArray percentEncode(const QString &text);

// Dates as the back end writes them: UTC, "yyyy-MM-dd HH:mm:ss".
[[nodiscard]] QString formatDate(const class QDateTime &utc);

} // namespace devbackend
