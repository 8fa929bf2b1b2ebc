#include "APITransport.h"

#include "APIEncoding.h"
#include "APIError.h"
#include "CookieStore.h"
#include "Logging.h"
#include "ThreadTask.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QSysInfo>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace {

/// A request body that can be read once and not rewound.
class OneShotBody final : public QIODevice
{
public:
    explicit OneShotBody(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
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
    int status = 0;             ///< the HTTP status, once the headers came
    qint64 limit = -1;          ///< the most the body may hold, once the status is known
    bool tooLarge = false;      ///< ended because the body passed its limit
    qint64 received = 0;        ///< the body's bytes so far, kept or fed
    bool streaming = false;     ///< the body goes to the sink (a 2xx reply of a streamed read)
    QByteArray body;            ///< the body, read as it arrives, unless it is streamed
    QByteArray piece;           ///< the room a streamed piece is read into, kept from piece to piece
    QList<QSslError> sslErrors; ///< what the TLS handshake found wrong with the peer
};

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;

/// How much Qt may hold of a reply that nobody has read yet; the client reads each piece as it arrives.
constexpr qint64 ReadBufferBytes = 1 * MiB;
/// Room kept after a body of announced length, so that the card reader's parser (64 bytes of padding) need not
/// move it.
constexpr qsizetype ReaderPaddingBytes = 64;

/// A limit as the user reads it: "8 MB", "640 MB", "256 KB".
QString sizeText(qint64 bytes)
{
    if (bytes >= MiB)
        return QString::number(bytes / MiB) + QStringLiteral(" MB");
    return QString::number(std::max<qint64>(1, bytes / KiB)) + QStringLiteral(" KB");
}

/// What the user reads for a failed transfer. Qt's own text goes to the log only: it is English, and the
/// user can do nothing with "Error during SSL handshake: …".
QString transferFailureText(QNetworkReply::NetworkError error, const Attempt &attempt)
{
    // A resend refused (here or by the one-shot body) means the connection closed under the request.
    if (attempt.resendStopped || error == QNetworkReply::ContentReSendError)
        return QStringLiteral("服务器断开了连接，请稍后重试");
    // Otherwise only the time-outs abort a reply; Qt calls its own idle time-out a cancellation.
    if (attempt.capped || error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        return QStringLiteral("连接服务器超时，请检查网络后重试");
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("无法连接到服务器（连接被拒绝），请稍后重试");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("服务器断开了连接，请稍后重试");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("找不到服务器，请检查网络连接");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return QStringLiteral("网络不可用，请检查网络连接");
    case QNetworkReply::SslHandshakeFailedError: {
        // The first that applies: a lapsed certificate is often untrusted as well, but its date is what to mend.
        const auto any = [&attempt](std::initializer_list<QSslError::SslError> kinds) {
            return std::any_of(attempt.sslErrors.cbegin(), attempt.sslErrors.cend(), [kinds](const QSslError &e) {
                return std::find(kinds.begin(), kinds.end(), e.error()) != kinds.end();
            });
        };
        if (any({QSslError::CertificateExpired, QSslError::CertificateNotYetValid}))
            return QStringLiteral("服务器证书已过期或尚未生效，已拒绝连接");
        if (any({QSslError::SelfSignedCertificate, QSslError::SelfSignedCertificateInChain,
                 QSslError::UnableToGetLocalIssuerCertificate, QSslError::UnableToGetIssuerCertificate,
                 QSslError::UnableToVerifyFirstCertificate, QSslError::CertificateUntrusted,
                 QSslError::CertificateRejected, QSslError::InvalidCaCertificate, QSslError::CertificateRevoked}))
            return QStringLiteral("服务器证书不受信任，已拒绝连接");
        if (any({QSslError::HostNameMismatch}))
            return QStringLiteral("服务器证书与服务器地址不符，已拒绝连接");
        return QStringLiteral("无法与服务器建立安全连接");
    }
    default: return QStringLiteral("网络请求失败，请检查网络后重试");
    }
}

/// Qt's text of a failure, for the log: without the query, which may carry what the log must not.
QString loggedFailure(const QNetworkReply *reply, const QUrl &url, const Attempt &attempt)
{
    QString text = reply->errorString();
    const QUrl bare = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    for (const QUrl::ComponentFormattingOptions format :
         {QUrl::ComponentFormattingOptions(QUrl::FullyEncoded), QUrl::ComponentFormattingOptions(QUrl::PrettyDecoded)})
        text.replace(url.toString(format), bare.toString());
    for (const QSslError &e : attempt.sslErrors)
        text += QStringLiteral("; ") + e.errorString();
    return text;
}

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
    StartupWork<QSslConfiguration> config;
};

PreparedTls &preparedTls()
{
    static PreparedTls prepared;
    return prepared;
}

} // namespace

void ensureLive(const LifetimeToken &alive, const RequestScope &scope)
{
    if (!alive || scope.isCancelled())
        throw APIError::cancelled();
}

// ---- reply limits

ReplyLimits APITransport::standardReplyLimits()
{
    // 1,000,000 cards come to about 300 MB of JSON; a dashboard or a list page is a few kilobytes, and an
    // error page is only read for its message.
    return ReplyLimits{
        .paths = {{QStringLiteral("/admin/card/export/json"), 640 * MiB}},
        .success = 8 * MiB,
        .failure = 256 * KiB,
    };
}

qint64 ReplyLimits::forReply(const QString &path, int status) const
{
    if (!isSuccessStatus(status))
        return failure;
    for (const auto &[entry, bytes] : paths) {
        if (entry == path)
            return bytes;
    }
    return success;
}

// ---- set-up and TLS

APITransport::APITransport(const Settings &settings, QObject *owner, LifetimeToken ownerAlive)
    : m_settings(settings)
    , m_ownerAlive(std::move(ownerAlive))
{
    m_network = new QNetworkAccessManager(owner);
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_cookies = new CookieStore(m_network);
    m_network->setCookieJar(m_cookies);

    QString osVersion = QSysInfo::productVersion();
    osVersion.replace(u'.', u'_');
    m_userAgent = (m_settings.uaProduct + QStringLiteral(" (iOS ") + osVersion + QStringLiteral("; Native)")).toUtf8();
}

void APITransport::prepareTls(const QString &extraCaFile)
{
    static std::once_flag once;
    std::call_once(once, [&extraCaFile] {
        preparedTls() = {extraCaFile, startOnThread([extraCaFile] {
                             QSslSocket::supportsSsl();
                             return makeSsl(extraCaFile);
                         })};
        // Waited for when the application ends, rather than while the library is unloaded under it.
        qAddPostRoutine([] { preparedTls().config.wait(); });
    });
}

const QSslConfiguration &APITransport::ssl() const
{
    if (!m_ssl) {
        PreparedTls &prepared = preparedTls();
        const bool ahead = prepared.config.valid() && prepared.extraCaFile == m_settings.extraCaFile;
        m_ssl = std::make_shared<QSslConfiguration>(ahead ? prepared.config.get() : makeSsl(m_settings.extraCaFile));
    }
    return *m_ssl;
}

void APITransport::preconnect()
{
    const QUrl &base = m_settings.baseUrl;
    if (base.scheme() != QLatin1String("https"))
        return;
    // Requests offer HTTP/2 as well; a connection that offered less would not be theirs to share.
    QSslConfiguration config = ssl();
    config.setAllowedNextProtocols({QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});
    m_network->connectToHostEncrypted(base.host(), quint16(base.port(443)), config);
}

void APITransport::setTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds total)
{
    m_idleTimeout = idle;
    m_totalTimeout = total;
}

void APITransport::abortAll()
{
    // Aborting one reply can end others at once (a load whose first failure cancels the rest deletes them),
    // so each is checked again before it is touched.
    QList<QPointer<QNetworkReply>> replies;
    for (QNetworkReply *reply : m_network->findChildren<QNetworkReply *>())
        replies.append(reply);
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (reply && reply->isRunning())
            reply->abort();
    }
}

// ---- URLs and requests

QUrl APITransport::pathURL(const QString &path) const
{
    QUrl result = m_settings.baseUrl;
    QString base = result.path(QUrl::FullyDecoded);
    while (base.endsWith(u'/'))
        base.chop(1);
    const QString component = path.startsWith(u'/') ? path : u'/' + path;
    result.setPath(base + component, QUrl::DecodedMode);
    return result;
}

QUrl APITransport::url(const QString &path, const Query &query) const
{
    QUrl result;
    QString address = m_settings.baseText() + path;
    if (!query.isEmpty()) {
        result = pathURL(path);
        const QByteArray encoded = api_encoding::queryEncode(query);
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

QNetworkRequest APITransport::makeRequest(const QUrl &url) const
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

QCoro::Task<RawReply> APITransport::perform(QNetworkRequest request, QByteArray method, QByteArray body, bool retryable,
                                            RequestScope scope, std::shared_ptr<BodySink> sink)
{
    const LifetimeToken alive = m_ownerAlive;
    // The path as the callers name it (the base URL's own path taken off): the limits are keyed by it.
    QString path = request.url().path(QUrl::FullyDecoded);
    const QString basePath = m_settings.baseUrl.path(QUrl::FullyDecoded);
    if (basePath.size() > 1 && path.startsWith(basePath))
        path.remove(0, basePath.endsWith(u'/') ? basePath.size() - 1 : basePath.size());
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
        // Qt drops a header section past its limits and then waits for a body with no length: end it at once.
        CookieStore::refuseHeaderFloods(reply);
        // The client reads the body as it arrives, into its own buffer; Qt holds no more than this meanwhile.
        reply->setReadBufferSize(ReadBufferBytes);
        // Each piece is checked as it arrives and the reply ends the moment the body passes its limit.
        const auto take = [reply, attempt, sink] {
            if (attempt->tooLarge)
                return;
            const qint64 available = reply->bytesAvailable();
            if (attempt->limit >= 0 && attempt->received + available > attempt->limit) {
                attempt->tooLarge = true;
                attempt->body = QByteArray();
                reply->abort();
                return;
            }
            if (attempt->streaming) {
                // The sink copies what it keeps: one room serves every piece.
                attempt->piece.resize(qsizetype(available));
                const qint64 got = qMax<qint64>(reply->read(attempt->piece.data(), available), 0);
                attempt->received += got;
                sink->feed(QByteArrayView(attempt->piece.constData(), qsizetype(got)));
                return;
            }
            // Read straight into the buffer: one copy a piece, and no second array to append from.
            const qsizetype at = attempt->body.size();
            attempt->body.resize(at + qsizetype(available));
            const qint64 got = reply->read(attempt->body.data() + at, available);
            attempt->body.resize(at + qsizetype(qMax<qint64>(got, 0)));
            attempt->received = attempt->body.size();
        };
        QObject::connect(
            reply, &QNetworkReply::metaDataChanged, reply, [reply, attempt, limits = m_limits, path, sink] {
                attempt->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                attempt->limit = limits.forReply(path, attempt->status);
                // Decided once, before the first byte: a body is either streamed or kept whole.
                attempt->streaming = attempt->streaming
                                     || (sink && isSuccessStatus(attempt->status) && attempt->received == 0);
                // A length announced past the limit ends the reply before its first byte.
                const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                if (length.isValid() && length.toLongLong() > attempt->limit) {
                    attempt->tooLarge = true;
                    reply->abort();
                } else if (length.isValid() && length.toLongLong() > 0 && attempt->body.isEmpty()
                           && !attempt->streaming) {
                    // The whole body in one block, with room for a parser's padding after it: no regrowth on the way.
                    attempt->body.reserve(qsizetype(length.toLongLong()) + ReaderPaddingBytes);
                }
            });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
        QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                         [attempt](const QList<QSslError> &errors) { attempt->sslErrors = errors; });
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
        scope.track(reply);
        co_await reply;
        if (!guard)
            throw APIError::cancelled();
        scope.untrack(reply);
        if (!alive)
            throw APIError::cancelled(); // the reply goes with the client's network manager
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply,
                                                                        [](QNetworkReply *r) { r->deleteLater(); });
        cap->stop();
        ensureLive(alive, scope);
        // Before the transfer-failure branch: the abort is neither retried nor a time-out.
        if (const std::optional<QString> refused = CookieStore::refusal(*reply))
            throw APIError::server(*refused);

        if (reply->bytesAvailable() > 0)
            take(); // what came with the end of the reply
        if (attempt->tooLarge) {
            qCInfo(lcClient).nospace().noquote() << method << ' ' << path << ' ' << attempt->status
                                                 << " stopped: body over " << attempt->limit << " bytes";
            if (m_replyObserver)
                m_replyObserver();
            // Not retried: the next answer would be as large.
            if (isSuccessStatus(attempt->status))
                throw APIError::server(
                    QStringLiteral("服务器返回的数据过大（超过 %1），已停止接收").arg(sizeText(attempt->limit)));
            // A failure's page is only read for a message: without it the error shows its status.
            RawReply result;
            result.status = attempt->status;
            if (reply->hasRawHeader("Location"))
                result.location = QString::fromUtf8(reply->rawHeader("Location"));
            co_return result;
        }

        const QNetworkReply::NetworkError error = reply->error();
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Codes below 200 are the connection's and the proxy's; from 200 on they only restate the HTTP status.
        // ContentReSendError: Qt wanted to resend a write whose body it may read once only. With a status it
        // was a 307 or 308, which Qt prepares to follow even when it is told not to.
        const bool transferFailed = error != QNetworkReply::NoError
                                    && (int(error) < 200
                                        || (error == QNetworkReply::ContentReSendError && !statusAttribute.isValid()));
        // Method, path and outcome only: never the query, the cookies, the token or the body.
        qCDebug(lcClient).nospace().noquote()
            << method << ' ' << path << ' ' << (transferFailed ? QStringLiteral("failed") : statusAttribute.toString())
            << ' ' << clock.elapsed() << " ms";
        if (transferFailed) {
            qCInfo(lcClient).nospace().noquote() << method << ' ' << path << " transfer failed (" << int(error)
                                                 << "): " << loggedFailure(reply, request.url(), *attempt);
            if (mayRetry) {
                if (attempt->streaming && attempt->received > 0)
                    sink->restart();
                continue;
            }
            throw APIError::transport(transferFailureText(error, *attempt));
        }
        if (!statusAttribute.isValid())
            throw APIError::invalidResponse();

        RawReply result;
        result.status = statusAttribute.toInt();
        if (reply->hasRawHeader("Location"))
            result.location = QString::fromUtf8(reply->rawHeader("Location"));
        result.body = std::move(attempt->body);
        if (m_replyObserver)
            m_replyObserver();
        co_return result;
    }
}
