#pragma once

#include "Settings.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

class QSslSocket;

/// One request as the server received it, byte for byte.
struct RecordedRequest {
    QByteArray method;
    QByteArray target;                                ///< path and query as sent
    QList<std::pair<QByteArray, QByteArray>> headers; ///< in the order sent, names as sent
    QByteArray body;
    QByteArray raw;     ///< request line, headers and body
    int connection = 0; ///< which TLS connection carried it (1, 2, ...)

    /// The first header of that name (case-insensitive); empty when absent.
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    [[nodiscard]] bool hasHeader(const QByteArray &name) const;
    /// Every header name, lower-cased, in the order sent.
    [[nodiscard]] QList<QByteArray> headerNames() const;
    /// The target up to "?".
    [[nodiscard]] QByteArray path() const;
    /// The target after "?", as sent ("" when there is none).
    [[nodiscard]] QByteArray query() const;
};

/// What the server does with one request.
struct Reply {
    enum class Action {
        Respond, ///< send status, headers and body (after delayMs, or once released when held)
        Hang,    ///< never answer; the connection stays open
        Drop,    ///< close the connection without a reply (after delayMs)
        Raw,     ///< write raw bytes as they are, then close
        Reset    ///< reset the connection (TCP RST) without a reply (after delayMs)
    };

    /// A body made piece by piece as it is sent, never held whole: head, then fill bytes, then tail, `size`
    /// bytes in all. Sent as fast as the client takes it, unless dripped.
    struct Streamed {
        qint64 size = 0;
        QByteArray head;
        QByteArray tail;
        char fill = 'x';
    };

    Action action = Action::Respond;
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray raw;
    int delayMs = 0;
    bool held = false;
    std::optional<Streamed> streamed;
    bool chunked = false; ///< "Transfer-Encoding: chunked" instead of a Content-Length
    int dripBytes = 0;    ///< when set, the reply (head and body) goes out this many bytes at a time
    int dripMs = 0;       ///< every dripMs

    static Reply json(const QByteArray &body, int status = 200);
    static Reply html(const QByteArray &body, int status = 200);
    static Reply text(const QByteArray &body, int status = 200);
    static Reply empty(int status);
    static Reply redirect(const QByteArray &location, int status = 302);
    static Reply hang();
    static Reply drop();
    static Reply rawBytes(const QByteArray &bytes);
    static Reply reset();
    /// A body of `size` bytes: head, fill up to the size, tail (e.g. head {"a":" and tail "}).
    static Reply stream(qint64 size, const QByteArray &head, const QByteArray &tail, int status = 200,
                        const QByteArray &contentType = "application/json");

    /// Adds a header (several of one name are kept, e.g. Set-Cookie).
    Reply &withHeader(const QByteArray &name, const QByteArray &value);
    /// Adds a "Set-Cookie" header with this value, e.g. "sid=abc; Path=/; Secure; HttpOnly".
    Reply &withCookie(const QByteArray &setCookie);
    /// Adds `count` headers of that name, the value of each made from its index.
    Reply &withHeaders(const QByteArray &name, int count, const std::function<QByteArray(int)> &value);
    /// Sends the body in chunks without announcing its length.
    Reply &inChunks();
    /// Sends the reply `bytes` at a time, one piece every `everyMs`.
    Reply &dripped(int bytes, int everyMs);
    Reply &after(int ms);
    /// Kept back until TlsTestServer::releaseHeld(): lets a test order events without guessing a delay.
    Reply &untilReleased();
};

/// How a TlsTestServer presents itself.
struct TlsServerOptions {
    /// The address it listens on; its certificate is for 127.0.0.1 and localhost only, so another loopback
    /// address (127.0.0.2) gives a certificate for the wrong host.
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    /// How long its certificate stays valid from now; negative for one that has expired.
    long validSeconds = 7L * 24 * 3600;
};

/**
 * A scripted HTTPS/1.1 server on 127.0.0.1 for client tests.
 *
 * Its certificate is made at start for 127.0.0.1 and localhost and written to caFile(); a client built with
 * testSettings(server) trusts it. Each request is answered by the next enqueued Reply, else by the handler,
 * else with 500 "unscripted request". Every request is recorded.
 */
class TlsTestServer : public QTcpServer
{
    Q_OBJECT
public:
    using Handler = std::function<Reply(const RecordedRequest &)>;

    explicit TlsTestServer(QObject *parent = nullptr);
    explicit TlsTestServer(const TlsServerOptions &options, QObject *parent = nullptr);
    ~TlsTestServer() override;

    /// False when the certificate could not be made or the port not opened; see errorText().
    [[nodiscard]] bool isReady() const { return m_ready; }
    [[nodiscard]] QString errorText() const { return m_error; }

    /// "https://<address>:<port>", no trailing slash.
    [[nodiscard]] QUrl baseUrl() const;
    /// PEM file of the server's certificate.
    [[nodiscard]] QString caFile() const { return m_caFile; }
    [[nodiscard]] QSslCertificate certificate() const { return m_certificate; }

    void enqueue(const Reply &reply);
    /// Answers requests once the queue is empty.
    void setHandler(Handler handler);
    [[nodiscard]] int pendingReplies() const { return int(m_queue.size()); }

    [[nodiscard]] QList<RecordedRequest> requests() const { return m_requests; }
    [[nodiscard]] int requestCount() const { return int(m_requests.size()); }
    /// TLS connections accepted so far.
    [[nodiscard]] int connectionCount() const { return m_connectionCount; }
    [[nodiscard]] RecordedRequest lastRequest() const;
    /// The requests to `path` (the target up to "?"), of any method, in the order received.
    [[nodiscard]] QList<RecordedRequest> requestsTo(const QByteArray &path) const;
    /// The requests of `method` (any when empty) to `path`, in the order received.
    [[nodiscard]] QList<RecordedRequest> requestsTo(const QByteArray &method, const QByteArray &path) const;
    void clearRequests() { m_requests.clear(); }
    /// Waits (running the event loop) until at least count requests have arrived.
    bool waitForRequests(int count, int timeoutMs = 5000);
    /// Sends every held reply (see Reply::untilReleased), in the order they were held.
    void releaseHeld();
    /// Closes every open connection (hanging ones included).
    void closeConnections();

Q_SIGNALS:
    void requestReceived(const RecordedRequest &request);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void onReadyRead(QSslSocket *socket);
    void answer(QSslSocket *socket, const RecordedRequest &request);
    /// The reply is done with: the connection takes its next request.
    void replied(QSslSocket *socket);
    /// The status line and headers; with the body unless it is streamed or dripped.
    static QByteArray serialize(const Reply &reply, bool withBody = true);

    bool m_ready = false;
    QString m_error;
    QTemporaryDir m_dir;
    QString m_caFile;
    QSslCertificate m_certificate;
    QSslKey m_key;
    std::deque<Reply> m_queue;
    Handler m_handler;
    QList<RecordedRequest> m_requests;
    QList<QSslSocket *> m_sockets;
    QList<std::function<void()>> m_held;
    int m_connectionCount = 0;
};

/// An idle time-out for a test that lets requests time out: far longer than a new TLS connection takes in a
/// sanitizer build on a loaded machine, so each attempt reaches the server before its time runs out.
inline constexpr std::chrono::milliseconds TestTimeOut{2000};

/// The build's settings, pointed at the server and trusting its certificate.
[[nodiscard]] Settings testSettings(const TlsTestServer &server);
