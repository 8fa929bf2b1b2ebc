#pragma once

#include "APIEncoding.h"
#include "APIError.h"
#include "APISession.h"
#include "APITransport.h"
#include "LifetimeGuard.h"
#include "RequestScope.h"
#include "Settings.h"
#include "ThreadTask.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QNetworkCookie>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <concepts>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class CookieStore;
struct AppUpdateInfo;

/// The outcome of a sign-in that reached the back end.
struct LoginResult {
    bool success = false;
    std::optional<QString> message; ///< none on success; the extracted message otherwise (may be "")
};

/// The one client of the back end: its typed reads and writes, over APITransport (the wire), api_encoding (how
/// requests are written) and APISession (the cookies and the CSRF token). Lives on the main thread; coroutines
/// interleave only at co_await.
class APIClient : public QObject
{
    Q_OBJECT
public:
    using Query = QMap<QString, QString>;
    using Fields = QMap<QString, QString>;

    /// The raw outcome of a form or multipart post; the caller decides what counts as success.
    struct FormResponse {
        int status = 0;
        std::optional<QString> location;
        QString body;
    };

    /// The most bytes a reply body may hold (see ReplyLimits).
    using ReplyLimits = ::ReplyLimits;
    /// The client's table: the card export fits 1,000,000 cards, every other reply far less.
    [[nodiscard]] static ReplyLimits standardReplyLimits() { return APITransport::standardReplyLimits(); }

    explicit APIClient(const Settings &settings, QObject *parent = nullptr);
    ~APIClient() override;

    /// The client the composition root installed (tests install their own).
    [[nodiscard]] static APIClient *shared();
    static void setShared(APIClient *client);

    /// Loads the TLS library and builds the TLS configuration for `extraCaFile` (the settings' extra
    /// authorities) on a thread of its own, once per process, so that the first request does not wait for
    /// them on the main thread. A client whose settings name another file builds its own.
    static void prepareTls(const QString &extraCaFile);

    /// Opens the TLS connection to the back end ahead of the first request, which then goes out on it at
    /// once. The peer is verified as for any request; nothing is sent.
    void preconnect();

    [[nodiscard]] const Settings &settings() const { return m_settings; }
    [[nodiscard]] QUrl baseURL() const { return m_settings.baseUrl; }
    [[nodiscard]] QNetworkAccessManager *network() const { return m_transport.network(); }
    [[nodiscard]] CookieStore *cookieStore() const { return m_transport.cookieStore(); }

    // Reads: retried once at once after a transfer failure. The calls here belong to no scope: only the
    // client's end cancels them. A ScopedClient makes the same calls under a scope it is given.
    QCoro::Task<QString> getText(QString path, Query query = {});
    QCoro::Task<QByteArray> getData(QString path, Query query = {});
    /// One record: T::fromJson(const QJsonValue &) decodes it and throws DecodingError.
    template<typename T> QCoro::Task<T> getJSON(QString path, Query query = {})
    {
        return getJSONIn<T>(RequestScope(), std::move(path), std::move(query));
    }
    /// A list of records, also found under "items", "data", "rows" or "list".
    template<typename T> QCoro::Task<QList<T>> getJSONArray(QString path, Query query = {})
    {
        return getJSONArrayIn<T>(RequestScope(), std::move(path), std::move(query));
    }
    /// What getJSONArray makes of a 2xx body; throws as it does.
    template<typename T> [[nodiscard]] static QList<T> decodeJSONArrayBody(const QString &path, QByteArray body);
    QCoro::Task<QList<QJsonObject>> getJSONDictionaryArray(QString path, Query query = {});
    /**
     * A read whose 2xx body goes to a reader as it arrives, so that it is decoded while it comes and never held
     * whole. makeReader() gives a reader for each attempt (a shared pointer): its feed(QByteArrayView) takes the
     * bytes on this thread, its finish() makes the result on a pool thread after the last byte (or throws), and
     * cancel() ends one that is left. Any other reply is read whole and fails as getData's does.
     */
    template<typename MakeReader>
    auto getStreamed(QString path, MakeReader makeReader) -> QCoro::Task<decltype(makeReader()->finish())>
    {
        return getStreamedIn(RequestScope(), std::move(path), std::move(makeReader));
    }

    // Writes: sent exactly once.
    /// A JSON write with the given method ("POST", "PUT" or "PATCH").
    QCoro::Task<QByteArray> sendJSON(QByteArray method, QString path, QJsonObject body);
    QCoro::Task<QByteArray> postJSON(QString path, QJsonObject body);
    QCoro::Task<QByteArray> putJSON(QString path, QJsonObject body);
    QCoro::Task<QByteArray> patchJSON(QString path, QJsonObject body);
    QCoro::Task<FormResponse> postForm(QString path, Fields fields, bool checkAuth = true);
    QCoro::Task<FormResponse> postMultipart(QString path, Fields fields, QList<MultipartFile> files = {});
    /// DELETE; named so because `delete` is a keyword.
    QCoro::Task<QString> deleteRequest(QString path);

    // CSRF token and cookie session.
    QCoro::Task<QString> csrfToken();
    void invalidateCSRF();
    [[nodiscard]] QList<CookieSnapshot> cookieSnapshot() const;
    void restoreCookies(const QList<CookieSnapshot> &snapshots);
    void clearSession();

    // Sign-in and update check.
    QCoro::Task<LoginResult> login(QString username, QString password);
    QCoro::Task<AppUpdateInfo> checkAppUpdate(QString currentVersion);

    // Static helpers.
    [[nodiscard]] static QString message(int status, const QString &path, const QByteArray &body);
    [[nodiscard]] static bool looksLikeJSON(const QByteArray &body);
    /// The text as a JSON string literal, quotes included; throws APIError when it cannot be serialized.
    [[nodiscard]] static QString jsonEscape(const QString &text) { return api_encoding::jsonEscape(text); }
    [[nodiscard]] static QByteArray formEncode(const Fields &fields) { return api_encoding::formEncode(fields); }

    /// The token of the page's "csrf-token" meta tag (name before content, any letter case); none when the page
    /// has none or its token may not be sent (see isHeaderSafe).
    [[nodiscard]] static std::optional<QString> csrfTokenFromPage(const QString &html)
    {
        return APISession::tokenFromPage(html);
    }
    /// Whether a value taken from a reply may go into a request header: not empty, visible ASCII only
    /// (0x21 to 0x7E), so it can neither end the header nor start another.
    [[nodiscard]] static bool isHeaderSafe(QStringView value) { return api_encoding::isHeaderSafe(value); }

    /// Idle time-out (no data for that long) and cap on a whole transfer; 25 s and 45 s unless a test shortens them.
    void setTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds total);
    /// standardReplyLimits() unless a test lowers them.
    void setReplyLimits(ReplyLimits limits) { m_transport.setReplyLimits(std::move(limits)); }
    [[nodiscard]] const ReplyLimits &replyLimits() const { return m_transport.replyLimits(); }

private:
    // The calls above, each under the scope it is given, which it keeps across its own co_awaits. ScopedClient
    // is how the rest of the program names a scope.
    friend class ScopedClient;
    QCoro::Task<QString> getTextIn(RequestScope scope, QString path, Query query);
    QCoro::Task<QByteArray> getDataIn(RequestScope scope, QString path, Query query);
    template<typename T> QCoro::Task<T> getJSONIn(RequestScope scope, QString path, Query query);
    template<typename T> QCoro::Task<QList<T>> getJSONArrayIn(RequestScope scope, QString path, Query query);
    QCoro::Task<QList<QJsonObject>> getJSONDictionaryArrayIn(RequestScope scope, QString path, Query query);
    template<typename MakeReader>
    auto getStreamedIn(RequestScope scope, QString path, MakeReader makeReader)
        -> QCoro::Task<decltype(makeReader()->finish())>;
    QCoro::Task<QByteArray> sendJSONIn(RequestScope scope, QByteArray method, QString path, QJsonObject body);
    QCoro::Task<FormResponse> postFormIn(RequestScope scope, QString path, Fields fields, bool checkAuth);
    QCoro::Task<FormResponse> postMultipartIn(RequestScope scope, QString path, Fields fields,
                                              QList<MultipartFile> files);
    QCoro::Task<QString> deleteRequestIn(RequestScope scope, QString path);
    QCoro::Task<QString> csrfTokenIn(RequestScope scope);
    /// Throws notAuthenticated for a 401 or a redirect to a sign-in page.
    static void checkAuthentication(int status, const std::optional<QString> &location);
    /// A reply's status test for a 3xx that is no lost sign-in: the client never follows it, and says so.
    static void refuseRedirect(int status);
    /// checkAuthentication, then refuseRedirect: what every read and every JSON write checks first.
    static void checkReply(const RawReply &reply);
    /// A GET that passed checkReply; its status is the caller's to read. With a sink, a 2xx body goes to it.
    QCoro::Task<RawReply> readIn(RequestScope scope, QString path, Query query, std::shared_ptr<BodySink> sink = {});
    /// A streamed GET whose 2xx body went to the sink; any other status throws as getData's does.
    QCoro::Task<> streamIn(RequestScope scope, QString path, std::shared_ptr<BodySink> sink);
    /// Above this size a reply is decoded on a pool thread, so that the main thread stays free.
    static constexpr qsizetype OffThreadDecodeBytes = 64 * 1024;
    /// Runs a JSON read's decode: at once for a small body, on a pool thread for a large one. Ends as cancelled
    /// when the client or the scope went away meanwhile; the decode's own exception is rethrown here.
    template<typename Fn>
    static QCoro::Task<std::invoke_result_t<Fn &>> decodeReply(LifetimeToken alive, RequestScope scope, qsizetype size,
                                                               Fn decode);
    /// Parses a JSON read's body; throws server() for a page and decoding() for bad JSON.
    [[nodiscard]] static QJsonValue parseJSONBody(const QString &path, const QByteArray &body);
    /// The lists an object reply may carry under "items", "data", "rows" or "list", in that order.
    [[nodiscard]] static QList<QJsonArray> nestedArrays(const QJsonValue &root);
    /// Why a reply that is not a list does not decode as one.
    [[nodiscard]] static QString notAListDescription(const QJsonValue &root);
    template<typename T> [[nodiscard]] static QList<T> decodeArray(const QJsonArray &array)
    {
        QList<T> list;
        list.reserve(array.size());
        for (const QJsonValue &element : array)
            list.append(T::fromJson(element));
        return list;
    }

    Settings m_settings;
    /// Ended first thing in the destructor; a coroutine checks it after every co_await.
    LifetimeGuard m_lifetime;
    APITransport m_transport;
    APISession m_session;

    friend class APIClientPrivate;
};

template<typename Fn>
QCoro::Task<std::invoke_result_t<Fn &>> APIClient::decodeReply(LifetimeToken alive, RequestScope scope, qsizetype size,
                                                               Fn decode)
{
    if (size < OffThreadDecodeBytes)
        co_return decode();
    // Made outside the co_await: g++ 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<std::invoke_result_t<Fn &>> work = runOnThread(std::move(decode));
    auto result = co_await std::move(work);
    ensureLive(alive, scope);
    co_return result;
}

template<typename T> QCoro::Task<T> APIClient::getJSONIn(RequestScope scope, QString path, Query query)
{
    const LifetimeToken alive = m_lifetime.token();
    QByteArray body = co_await getDataIn(scope, path, std::move(query));
    const qsizetype size = body.size();
    auto decode = [path, body = std::move(body)]() -> T {
        const QJsonValue root = parseJSONBody(path, body);
        try {
            return T::fromJson(root);
        } catch (const DecodingError &e) {
            throw APIError::decoding(e.description());
        }
    };
    // Made outside the co_await: g++ 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<T> decoding = decodeReply(alive, scope, size, std::move(decode));
    co_return co_await std::move(decoding);
}

template<typename T> QCoro::Task<QList<T>> APIClient::getJSONArrayIn(RequestScope scope, QString path, Query query)
{
    const LifetimeToken alive = m_lifetime.token();
    QByteArray body = co_await getDataIn(scope, path, std::move(query));
    const qsizetype size = body.size();
    // The bytes go into the decoder, which frees them as soon as the list is built.
    auto decode = [path, body = std::move(body)]() mutable { return decodeJSONArrayBody<T>(path, std::move(body)); };
    QCoro::Task<QList<T>> decoding = decodeReply(alive, scope, size, std::move(decode));
    co_return co_await std::move(decoding);
}

template<typename MakeReader>
auto APIClient::getStreamedIn(RequestScope scope, QString path, MakeReader makeReader)
    -> QCoro::Task<decltype(makeReader()->finish())>
{
    using Reader = typename decltype(makeReader())::element_type;
    using Result = decltype(makeReader()->finish());
    const LifetimeToken alive = m_lifetime.token();
    // The reader of the present attempt: cancelled when the read ends without handing it to finish().
    struct Feeding {
        std::shared_ptr<Reader> reader;
        bool handedOn = false;
        Feeding() = default;
        Feeding(const Feeding &) = delete;
        Feeding &operator=(const Feeding &) = delete;
        ~Feeding() { end(); }
        void end()
        {
            if (reader && !handedOn)
                reader->cancel();
            handedOn = true;
        }
    };
    auto feeding = std::make_shared<Feeding>();
    feeding->reader = makeReader();
    auto sink = std::make_shared<BodySink>();
    sink->feed = [feeding](QByteArrayView bytes) { feeding->reader->feed(bytes); };
    sink->restart = [feeding, makeReader]() mutable {
        feeding->reader->cancel();
        feeding->reader = makeReader();
    };
    QCoro::Task<> reading = streamIn(scope, std::move(path), std::move(sink));
    try {
        co_await std::move(reading);
    } catch (...) {
        feeding->end(); // at once: the reply that holds the sink goes later
        throw;
    }
    feeding->handedOn = true;
    // The reader goes with the work, so that what it holds is freed on the pool thread too.
    QCoro::Task<Result> finishing = runOnThread([reader = std::move(feeding->reader)] { return reader->finish(); });
    Result result = co_await std::move(finishing);
    ensureLive(alive, scope);
    co_return result;
}

template<typename T> QList<T> APIClient::decodeJSONArrayBody(const QString &path, QByteArray body)
{
    const QJsonValue root = parseJSONBody(path, body);
    body = QByteArray();
    // The failure reported is that of the whole body, not of the nested lists tried after it.
    QString firstFailure;
    if (root.isArray()) {
        try {
            return decodeArray<T>(root.toArray());
        } catch (const DecodingError &e) {
            firstFailure = e.description();
        }
    } else {
        firstFailure = notAListDescription(root);
        const QList<QJsonArray> nested = nestedArrays(root);
        for (const QJsonArray &array : nested) {
            try {
                return decodeArray<T>(array);
            } catch (const DecodingError &) {
                // passed over: the next key may hold the list
            }
        }
    }
    throw APIError::decoding(firstFailure);
}
