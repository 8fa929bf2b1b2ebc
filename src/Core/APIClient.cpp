#include "APIClient.h"

#include "CookieStore.h"
#include "HTMLScraper.h"
#include "Notifications.h"
#include "Utf8.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QSysInfo>
#include <QTimeZone>
#include <QTimer>
#include <QUuid>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>
#include <thread>

namespace {

QPointer<APIClient> &sharedSlot()
{
    static QPointer<APIClient> client;
    return client;
}

Q_LOGGING_CATEGORY(lcClient, "vantrel.client", QtInfoMsg)

/// A call ends early when its client went away or its scope was cancelled while it waited.
void ensureLive(const std::shared_ptr<bool> &alive, const request_scope_detail::StatePtr &scope)
{
    if (!*alive || (scope && scope->cancelled))
        throw APIError::cancelled();
}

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
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        } else if (QChar::isSurrogate(cp)) {
            cp = QChar::ReplacementCharacter;
        }
        QByteArray utf8;
        appendUtf8(utf8, cp);
        const bool keep = QChar::isLetterOrNumber(cp) || QChar::isMark(cp) || cp == U'-' || cp == U'.'
            || cp == U'_' || cp == U'~';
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
QByteArray queryComponent(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

/// A request body that can be read once and not rewound.
class OneShotBody final : public QIODevice
{
public:
    explicit OneShotBody(QByteArray data)
        : m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_data.size() - m_offset + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_offset >= m_data.size() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        if (m_offset >= m_data.size())
            return -1;
        const qint64 n = qMin(max, qint64(m_data.size() - m_offset));
        memcpy(out, m_data.constData() + m_offset, size_t(n));
        m_offset += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qsizetype m_offset = 0;
};

/// What happened to one attempt of a request, as its reply's signals tell.
struct Attempt {
    bool capped = false;        ///< the whole-transfer cap ended it
    bool sent = false;          ///< the request went out at least once
    bool resendStopped = false; ///< ended because Qt was about to send it again
};

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

/// A saved expiry (seconds since 1970) as a UTC date, held to ±100 million days so that no cast overflows;
/// none for NaN.
std::optional<QDateTime> expiryDate(double seconds)
{
    if (std::isnan(seconds))
        return std::nullopt;
    constexpr double limitMs = 8.64e15;
    const double ms = std::clamp(seconds * 1000.0, -limitMs, limitMs);
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), QTimeZone::utc());
}

} // namespace

// ---- CookieSnapshot

QByteArray CookieSnapshot::encodeList(const QList<CookieSnapshot> &list)
{
    QJsonArray array;
    for (const CookieSnapshot &snapshot : list) {
        QJsonObject object{{QStringLiteral("name"), snapshot.name}, {QStringLiteral("value"), snapshot.value}};
        if (snapshot.expires)
            object.insert(QStringLiteral("expires"), *snapshot.expires);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<CookieSnapshot>> CookieSnapshot::decodeList(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<CookieSnapshot> list;
    const QJsonArray array = document.array();
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        const QJsonValue name = object.value(QLatin1String("name"));
        const QJsonValue value = object.value(QLatin1String("value"));
        const QJsonValue expires = object.value(QLatin1String("expires"));
        if (!name.isString() || !value.isString())
            return std::nullopt;
        CookieSnapshot snapshot{name.toString(), value.toString(), std::nullopt};
        if (expires.isDouble())
            snapshot.expires = expires.toDouble();
        else if (!expires.isUndefined() && !expires.isNull())
            return std::nullopt;
        list.append(snapshot);
    }
    return list;
}

// ---- APIClient: set-up

APIClient::APIClient(const Settings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    m_network = new QNetworkAccessManager(this);
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_cookies = new CookieStore(m_network);
    m_network->setCookieJar(m_cookies);

    QString osVersion = QSysInfo::productVersion();
    osVersion.replace(u'.', u'_');
    m_userAgent = (m_settings.uaProduct + QStringLiteral(" (iOS ") + osVersion + QStringLiteral("; Native)")).toUtf8();
}

namespace {
/// Verifies the peer against the system's authorities and, when set, those of the extra file.
QSslConfiguration makeSsl(const QString &extraCaFile)
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCaFile.isEmpty()) {
        // Only the file overload adds to the system store, which stays read on demand; setCaCertificates or
        // addCaCertificate would replace it, and reading the whole system list up front costs over 100 ms.
        ssl.addCaCertificates(extraCaFile, QSsl::Pem);
    }
    return ssl;
}

/// The configuration prepareTls builds ahead, for the extra file it was given.
struct PreparedTls {
    QString extraCaFile;
    std::shared_future<QSslConfiguration> config;
};

PreparedTls &preparedTls()
{
    static PreparedTls prepared;
    return prepared;
}
} // namespace

void APIClient::prepareTls(const QString &extraCaFile)
{
    static std::once_flag once;
    std::call_once(once, [&extraCaFile] {
        std::packaged_task<QSslConfiguration()> task([extraCaFile] {
            QSslSocket::supportsSsl();
            return makeSsl(extraCaFile);
        });
        preparedTls() = {extraCaFile, task.get_future().share()};
        // Never destroyed: the application's end joins it instead, rather than unloading the library under it.
        static std::thread *const loader = new std::thread(std::move(task));
        qAddPostRoutine([] {
            if (loader->joinable())
                loader->join();
        });
    });
}

const QSslConfiguration &APIClient::ssl() const
{
    if (!m_ssl) {
        const PreparedTls &prepared = preparedTls();
        const bool ahead = prepared.config.valid() && prepared.extraCaFile == m_settings.extraCaFile;
        m_ssl = std::make_shared<QSslConfiguration>(ahead ? prepared.config.get() : makeSsl(m_settings.extraCaFile));
    }
    return *m_ssl;
}

void APIClient::preconnect()
{
    const QUrl &base = m_settings.baseUrl;
    if (base.scheme() != QLatin1String("https"))
        return;
    // Requests offer HTTP/2 as well; a connection that offered less would not be theirs to share.
    QSslConfiguration config = ssl();
    config.setAllowedNextProtocols({QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});
    m_network->connectToHostEncrypted(base.host(), quint16(base.port(443)), config);
}

APIClient::~APIClient()
{
    *m_alive = false;
    if (sharedSlot() == this)
        sharedSlot() = nullptr;
    // Every call still waiting resumes now and ends as cancelled; otherwise its coroutines would wait for ever.
    const QList<QNetworkReply *> replies = m_network->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies) {
        if (reply->isRunning())
            reply->abort();
    }
}

APIClient *APIClient::shared()
{
    // Created on first use when the composition root installed none; never released.
    if (!sharedSlot())
        sharedSlot() = new APIClient(Settings::fromBuild());
    return sharedSlot();
}

void APIClient::setShared(APIClient *client)
{
    sharedSlot() = client;
}

void APIClient::setTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds total)
{
    m_idleTimeout = idle;
    m_totalTimeout = total;
}

// ---- URLs and requests

QUrl APIClient::pathURL(const QString &path) const
{
    QUrl result = m_settings.baseUrl;
    QString base = result.path(QUrl::FullyDecoded);
    while (base.endsWith(u'/'))
        base.chop(1);
    const QString component = path.startsWith(u'/') ? path : u'/' + path;
    result.setPath(base + component, QUrl::DecodedMode);
    return result;
}

QUrl APIClient::url(const QString &path, const Query &query) const
{
    QUrl result;
    QString address = m_settings.baseText() + path;
    if (!query.isEmpty()) {
        result = pathURL(path);
        QByteArray encoded;
        for (auto it = query.cbegin(); it != query.cend(); ++it) {
            if (!encoded.isEmpty())
                encoded.append('&');
            encoded.append(queryComponent(it.key()) + '=' + queryComponent(it.value()));
        }
        address += u'?' + QString::fromLatin1(encoded);
        if (result.isValid())
            result.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    } else if (path.contains(u'?')) {
        // Such a path carries its own query as written.
        result = QUrl(address, QUrl::StrictMode);
    } else {
        result = pathURL(path);
    }
    // Never fall back to another address: a request goes where it was meant to or nowhere.
    const QUrl &base = m_settings.baseUrl;
    if (!result.isValid() || result.scheme() != base.scheme() || result.host() != base.host()
        || result.port(443) != base.port(443) || !result.userInfo().isEmpty())
        throw APIError::server(QStringLiteral("无效的请求地址：") + address);
    return result;
}

QNetworkRequest APIClient::makeRequest(const QUrl &url) const
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", m_userAgent);
    request.setRawHeader("Accept-Language", "zh-CN,zh-Hans;q=0.9");
    // The manager has no cache, so every read goes to the network; AlwaysNetwork would add Cache-Control and Pragma.
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(int(m_idleTimeout.count()));
    request.setSslConfiguration(ssl());
    return request;
}

// ---- the pipeline

QCoro::Task<APIClient::RawReply> APIClient::perform(QNetworkRequest request, QByteArray method, QByteArray body,
                                                    bool retryable, Scope scope)
{
    const std::shared_ptr<bool> alive = m_alive;
    for (bool mayRetry = retryable;; mayRetry = false) {
        ensureLive(alive, scope);
        QElapsedTimer clock;
        clock.start();
        QNetworkReply *reply = nullptr;
        if (method == "GET") {
            reply = m_network->get(request);
        } else if (method == "DELETE") {
            reply = m_network->deleteResource(request); // no body, so no Content-Length either
        } else {
            // A write's body can be read once only, so Qt cannot resend it by itself after a dropped connection.
            QNetworkRequest once = request;
            once.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            once.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
            auto *device = new OneShotBody(body);
            reply = m_network->sendCustomRequest(once, method, device);
            device->setParent(reply);
        }

        auto attempt = std::make_shared<Attempt>();
        // The cap on the whole transfer; the idle time-out is the request's own.
        auto *cap = new QTimer(reply);
        cap->setSingleShot(true);
        QObject::connect(cap, &QTimer::timeout, reply, [reply, attempt] {
            attempt->capped = true;
            reply->abort();
        });
        cap->start(m_totalTimeout);
        // When a connection closes before the reply, Qt sends the request again on a new one, up to three
        // times; a request without a body cannot refuse that. Qt reports each new TLS connection (blocking
        // its own thread) before it writes the request there, so ending the reply then keeps it from going
        // out again: a request reaches the server once per attempt.
        QObject::connect(reply, &QNetworkReply::requestSent, reply, [attempt] { attempt->sent = true; });
        QObject::connect(reply, &QNetworkReply::encrypted, reply, [reply, attempt] {
            if (!attempt->sent)
                return;
            attempt->resendStopped = true;
            reply->abort();
        });

        QPointer<QNetworkReply> guard(reply);
        if (scope)
            scope->replies.emplace_back(reply);
        co_await reply;
        if (!guard)
            throw APIError::cancelled();
        if (scope)
            std::erase_if(scope->replies, [reply](const QPointer<QNetworkReply> &r) { return !r || r == reply; });
        if (!*alive)
            throw APIError::cancelled(); // the reply goes with the client's network manager
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });
        cap->stop();
        ensureLive(alive, scope);

        const QNetworkReply::NetworkError error = reply->error();
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Codes below 200 are the connection's and the proxy's; from 200 on they only restate the HTTP status.
        // ContentReSendError: Qt wanted to resend a write whose body it may read once only. With a status it
        // was a 307 or 308, which Qt prepares to follow even when it is told not to.
        const bool transferFailed = error != QNetworkReply::NoError
            && (int(error) < 200 || (error == QNetworkReply::ContentReSendError && !statusAttribute.isValid()));
        // Method, path and outcome only: never the query, the cookies, the token or the body.
        qCDebug(lcClient).nospace().noquote() << method << ' ' << request.url().path() << ' '
                                              << (transferFailed ? QStringLiteral("failed") : statusAttribute.toString())
                                              << ' ' << clock.elapsed() << " ms";
        if (transferFailed) {
            if (mayRetry)
                continue;
            // A resend refused (here or by the one-shot body) means the connection closed under the request.
            if (attempt->resendStopped || error == QNetworkReply::ContentReSendError)
                throw APIError::transport(QStringLiteral("Connection closed"));
            // Otherwise only the time-outs abort a reply; Qt calls its own idle time-out a cancellation.
            if (attempt->capped || error == QNetworkReply::OperationCanceledError)
                throw APIError::transport(QStringLiteral("Operation timed out"));
            throw APIError::transport(reply->errorString());
        }
        if (!statusAttribute.isValid())
            throw APIError::invalidResponse();

        RawReply result;
        result.status = statusAttribute.toInt();
        if (reply->hasRawHeader("Location"))
            result.location = QString::fromUtf8(reply->rawHeader("Location"));
        result.body = reply->readAll();
        rememberCookies();
        co_return result;
    }
}

void APIClient::checkAuthentication(int status, const std::optional<QString> &location)
{
    if (status == 401)
        throw APIError::notAuthenticated();
    if (status >= 300 && status <= 399 && location
        && (location->contains(QLatin1String("/admin/login")) || location->contains(QLatin1String("/login"))))
        throw APIError::notAuthenticated();
}

// ---- reads

QCoro::Task<QString> APIClient::getText(QString path, Query query)
{
    return getTextIn(RequestScope::current(), std::move(path), std::move(query));
}

QCoro::Task<QString> APIClient::getTextIn(Scope scope, QString path, Query query)
{
    const QNetworkRequest request = makeRequest(url(path, query));
    const RawReply reply = co_await perform(request, "GET", {}, true, scope);
    checkAuthentication(reply.status, reply.location);
    const QString text = decodeUtf8OrEmpty(reply.body);
    if (!isSuccess(reply.status))
        throw APIError::http(reply.status, text);
    co_return text;
}

QCoro::Task<QByteArray> APIClient::getData(QString path, Query query)
{
    return getDataIn(RequestScope::current(), std::move(path), std::move(query));
}

QCoro::Task<QByteArray> APIClient::getDataIn(Scope scope, QString path, Query query)
{
    const QNetworkRequest request = makeRequest(url(path, query));
    const RawReply reply = co_await perform(request, "GET", {}, true, scope);
    checkAuthentication(reply.status, reply.location);
    if (!isSuccess(reply.status))
        throw APIError::http(reply.status, message(reply.status, path, reply.body));
    co_return reply.body;
}

QCoro::Task<QList<QJsonObject>> APIClient::getJSONDictionaryArray(QString path, Query query)
{
    const QByteArray body = co_await getData(path, std::move(query));
    const QString notAList = QStringLiteral("响应非 JSON 数组");
    if (!looksLikeJSON(body))
        throw APIError::decoding(notAList);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        DecodingError::logParseFailure(path, error);
        throw APIError::decoding(notAList);
    }

    const auto objectsOf = [](const QJsonArray &array) -> std::optional<QList<QJsonObject>> {
        QList<QJsonObject> objects;
        objects.reserve(array.size());
        for (const QJsonValue &value : array) {
            if (!value.isObject())
                return std::nullopt;
            objects.append(value.toObject());
        }
        return objects;
    };
    if (document.isArray())
        co_return objectsOf(document.array()).value_or(QList<QJsonObject>());
    const QList<QJsonArray> nested = nestedArrays(document.object());
    for (const QJsonArray &array : nested) {
        if (auto objects = objectsOf(array))
            co_return *objects;
    }
    co_return QList<QJsonObject>();
}

QJsonValue APIClient::parseJSONBody(const QString &path, const QByteArray &body)
{
    if (!looksLikeJSON(body))
        throw APIError::server(path + QStringLiteral(" 返回的是网页而不是数据，服务端可能还没更新"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw APIError::decoding(DecodingError::parseFailure(path, error).description());
    if (document.isArray())
        return document.array();
    return document.object();
}

QList<QJsonArray> APIClient::nestedArrays(const QJsonValue &root)
{
    QList<QJsonArray> arrays;
    if (!root.isObject())
        return arrays;
    const QJsonObject object = root.toObject();
    for (const char *key : {"items", "data", "rows", "list"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isArray())
            arrays.append(value.toArray());
    }
    return arrays;
}

QString APIClient::notAListDescription(const QJsonValue &root)
{
    return DecodingError::describe({}, DecodingError::Expected::Array, root);
}

// ---- writes

QCoro::Task<QByteArray> APIClient::postJSON(QString path, QJsonObject body)
{
    return sendJSON("POST", std::move(path), std::move(body));
}

QCoro::Task<QByteArray> APIClient::putJSON(QString path, QJsonObject body)
{
    return sendJSON("PUT", std::move(path), std::move(body));
}

QCoro::Task<QByteArray> APIClient::patchJSON(QString path, QJsonObject body)
{
    return sendJSON("PATCH", std::move(path), std::move(body));
}

QCoro::Task<QByteArray> APIClient::sendJSON(QByteArray method, QString path, QJsonObject body)
{
    return sendJSONIn(RequestScope::current(), std::move(method), std::move(path), std::move(body));
}

QCoro::Task<QByteArray> APIClient::sendJSONIn(Scope scope, QByteArray method, QString path, QJsonObject body)
{
    const std::shared_ptr<bool> alive = m_alive;
    QNetworkRequest request = makeRequest(url(path));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("X-Requested-With", "XMLHttpRequest");
    request.setRawHeader("Origin", m_settings.baseText().toUtf8());

    const QString token = co_await csrfTokenIn(scope);
    ensureLive(alive, scope);
    request.setRawHeader("X-CSRF-Token", token.toUtf8());
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);

    const RawReply reply = co_await perform(request, method, json, false, scope);
    checkAuthentication(reply.status, reply.location);
    if (isSuccess(reply.status))
        co_return reply.body;
    if (reply.status == 403)
        m_cachedCSRF.reset(); // the next write looks the token up again
    throw APIError::http(reply.status, message(reply.status, path, reply.body));
}

QCoro::Task<APIClient::FormResponse> APIClient::postForm(QString path, Fields fields, bool checkAuth)
{
    const Scope scope = RequestScope::current();
    QNetworkRequest request = makeRequest(url(path));
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=UTF-8");
    request.setRawHeader("Origin", m_settings.baseText().toUtf8());
    request.setRawHeader("Referer", pathURL(path).toString(QUrl::FullyEncoded).toUtf8());

    const RawReply reply = co_await perform(request, "POST", formEncode(fields), false, scope);
    if (checkAuth)
        checkAuthentication(reply.status, reply.location);
    co_return FormResponse{reply.status, reply.location, decodeUtf8OrEmpty(reply.body)};
}

QCoro::Task<APIClient::FormResponse> APIClient::postMultipart(QString path, Fields fields, QList<MultipartFile> files)
{
    const Scope scope = RequestScope::current();
    const QByteArray boundary = "----VantrelAdmin" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    const QByteArray crlf = "\r\n";
    QByteArray body;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        body += "--" + boundary + crlf;
        body += "Content-Disposition: form-data; name=\"" + it.key().toUtf8() + '"' + crlf + crlf;
        body += it.value().toUtf8() + crlf;
    }
    for (const MultipartFile &file : std::as_const(files)) {
        body += "--" + boundary + crlf;
        body += "Content-Disposition: form-data; name=\"" + file.fieldName.toUtf8() + "\"; filename=\""
            + file.fileName.toUtf8() + '"' + crlf;
        body += "Content-Type: " + file.mimeType.toUtf8() + crlf + crlf;
        body += file.data + crlf;
    }
    body += "--" + boundary + "--" + crlf;

    QNetworkRequest request = makeRequest(url(path));
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.setRawHeader("Origin", m_settings.baseText().toUtf8());
    request.setRawHeader("Referer", pathURL(path).toString(QUrl::FullyEncoded).toUtf8());

    const RawReply reply = co_await perform(request, "POST", body, false, scope);
    checkAuthentication(reply.status, reply.location);
    co_return FormResponse{reply.status, reply.location, decodeUtf8OrEmpty(reply.body)};
}

QCoro::Task<QString> APIClient::deleteRequest(QString path)
{
    const Scope scope = RequestScope::current();
    const std::shared_ptr<bool> alive = m_alive;
    QNetworkRequest request = makeRequest(url(path));
    request.setRawHeader("X-Requested-With", "XMLHttpRequest");

    const QString token = co_await csrfTokenIn(scope);
    ensureLive(alive, scope);
    request.setRawHeader("X-CSRF-Token", token.toUtf8());

    const RawReply reply = co_await perform(request, "DELETE", {}, false, scope);
    checkAuthentication(reply.status, reply.location);
    const QString text = decodeUtf8OrEmpty(reply.body);
    if (isSuccess(reply.status))
        co_return text;
    // A 403 here leaves the cached token alone.
    throw APIError::http(reply.status, text.isEmpty() ? QStringLiteral("删除失败") : text);
}

// ---- CSRF token and cookie session

QCoro::Task<QString> APIClient::csrfToken()
{
    return csrfTokenIn(RequestScope::current());
}

QCoro::Task<QString> APIClient::csrfTokenIn(Scope scope)
{
    // QCoro moves from a co_returned lvalue: hand back copies, never the member itself.
    if (m_cachedCSRF)
        co_return QString(*m_cachedCSRF);

    const QList<QNetworkCookie> cookies = serviceCookies();
    const auto cookie = std::find_if(cookies.cbegin(), cookies.cend(),
                                     [](const QNetworkCookie &c) { return c.name() == "csrf_token"; });
    if (cookie != cookies.cend() && !cookie->value().isEmpty()) {
        m_cachedCSRF = QString::fromUtf8(cookie->value());
        co_return QString(*m_cachedCSRF);
    }

    static const QRegularExpression metaPattern =
        HTMLScraper::compile(QStringLiteral(R"re(<meta[^>]*name="csrf-token"[^>]*content="([^"]+)")re"));
    const std::shared_ptr<bool> alive = m_alive;
    for (const char *page : {"/admin/billing_center", "/admin/card/batch_create", "/admin/card/import", "/admin/card/list"}) {
        QString html;
        try {
            html = co_await getTextIn(scope, QString::fromLatin1(page), {});
        } catch (const APIError &e) {
            if (e.isNotAuthenticated() || e.isCancelled())
                throw;
            continue; // a page that fails to load is passed over
        }
        ensureLive(alive, scope);
        const std::optional<QString> token = HTMLScraper::firstMatch(metaPattern, html);
        if (token && !token->isEmpty()) {
            m_cachedCSRF = *token;
            co_return *token;
        }
    }
    throw APIError::server(QStringLiteral("无法获取 CSRF 令牌"));
}

void APIClient::invalidateCSRF()
{
    m_cachedCSRF.reset();
}

QList<QNetworkCookie> APIClient::serviceCookies() const
{
    return m_cookies->cookiesForUrl(pathURL(QStringLiteral("/")));
}

void APIClient::rememberCookies()
{
    const QList<QNetworkCookie> cookies = serviceCookies();
    if (cookies.isEmpty())
        return;
    // UTF-8 bytes sort in code-point order; only names and values count.
    QList<QByteArray> pairs;
    pairs.reserve(cookies.size());
    for (const QNetworkCookie &cookie : cookies)
        pairs.append(cookie.name() + '=' + cookie.value());
    std::sort(pairs.begin(), pairs.end());
    const QString signature = QString::fromUtf8(pairs.join(';'));
    if (signature == m_lastCookieSignature)
        return;
    m_lastCookieSignature = signature;
    Notifications::instance().postSessionCookiesChanged();
}

QList<CookieSnapshot> APIClient::cookieSnapshot() const
{
    QList<CookieSnapshot> list;
    const QList<QNetworkCookie> cookies = serviceCookies();
    for (const QNetworkCookie &cookie : cookies) {
        CookieSnapshot snapshot{QString::fromUtf8(cookie.name()), QString::fromUtf8(cookie.value()), std::nullopt};
        if (!cookie.isSessionCookie())
            snapshot.expires = double(cookie.expirationDate().toMSecsSinceEpoch()) / 1000.0;
        list.append(snapshot);
    }
    return list;
}

void APIClient::restoreCookies(const QList<CookieSnapshot> &snapshots)
{
    const QString host = m_settings.baseUrl.host();
    for (const CookieSnapshot &snapshot : snapshots) {
        // A name or value that cannot stand in a Cookie header does not form a cookie.
        static const QRegularExpression badName(QStringLiteral(R"([\s;=,\x00-\x1f\x7f])"));
        static const QRegularExpression badValue(QStringLiteral(R"([;\x00-\x1f\x7f])"));
        if (snapshot.name.isEmpty() || snapshot.name.contains(badName) || snapshot.value.contains(badValue))
            continue;
        // A lone surrogate has no UTF-8 form: the cookie would come back under another name or value.
        if (!snapshot.name.isValidUtf16() || !snapshot.value.isValidUtf16())
            continue;
        const std::optional<QDateTime> expires = snapshot.expires ? expiryDate(*snapshot.expires) : std::nullopt;
        if (snapshot.expires && !expires)
            continue;
        QNetworkCookie cookie(snapshot.name.toUtf8(), snapshot.value.toUtf8());
        cookie.setDomain(host);
        cookie.setPath(QStringLiteral("/"));
        cookie.setSecure(true);
        cookie.setSameSitePolicy(QNetworkCookie::SameSite::Lax);
        if (expires)
            cookie.setExpirationDate(*expires);
        m_cookies->insertCookie(cookie);
    }
}

void APIClient::clearSession()
{
    m_cookies->removeCookiesFor(pathURL(QStringLiteral("/")));
    m_cachedCSRF.reset();
}

// ---- static helpers

QString APIClient::message(int status, const QString &path, const QByteArray &body)
{
    if (status == 404 && path.startsWith(QLatin1String("/admin/")))
        return QStringLiteral("接口不存在：") + path + QStringLiteral("\n服务端可能还没更新到最新版本");
    return APIError::extractMessage(body);
}

bool APIClient::looksLikeJSON(const QByteArray &body)
{
    // The bytes are checked where they lie, not decoded: a reply can be a whole card export, and its UTF-16 copy
    // was twice its size. Valid UTF-8 is what the strict decoder takes; it drops one byte order mark at the start.
    if (!body.isValidUtf8())
        return false;
    const char *p = body.constData();
    const char *const end = p + body.size();
    if (end - p >= 3 && p[0] == '\xEF' && p[1] == '\xBB' && p[2] == '\xBF')
        p += 3;
    // Then the white space that trimmed() removes, which is never outside the Basic Multilingual Plane.
    while (p < end) {
        const auto lead = static_cast<unsigned char>(*p);
        if (lead == '{' || lead == '[')
            return true;
        char32_t c = lead;
        int length = 1;
        if (lead >= 0xF0)
            return false;
        if (lead >= 0xE0) {
            c = ((lead & 0x0Fu) << 12) | ((static_cast<unsigned char>(p[1]) & 0x3Fu) << 6)
                | (static_cast<unsigned char>(p[2]) & 0x3Fu);
            length = 3;
        } else if (lead >= 0xC0) {
            c = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(p[1]) & 0x3Fu);
            length = 2;
        }
        if (!QChar::isSpace(c))
            return false;
        p += length;
    }
    return false;
}

QString APIClient::jsonEscape(const QString &text)
{
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    const std::optional<QString> decoded = decodeUtf8Strict(json);
    if (!decoded || decoded->size() < 4 || !decoded->startsWith(QLatin1String("[\"")) || !decoded->endsWith(QLatin1String("\"]")))
        throw APIError::server(QStringLiteral("文本无法编码为 JSON"));
    return decoded->mid(1, decoded->size() - 2);
}

QByteArray APIClient::formEncode(const Fields &fields)
{
    QByteArray body;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (!body.isEmpty())
            body.append('&');
        body.append(formComponent(it.key()) + '=' + formComponent(it.value()));
    }
    return body;
}
