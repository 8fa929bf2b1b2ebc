/*
 * Runs a scripted HTTPS server inside the test's own event loop. A connection is encrypted with a
 * certificate made at construction, its decrypted bytes gather in a buffer on the socket, and once
 * a request is complete it is recorded, signalled and answered. The answer comes from the queue
 * first, then from the handler, else it is a 500, and it is acted out at once, after a delay or on
 * release. Plain replies go out in one write, while streamed, chunked and dripped ones go through
 * a writer object that lives on the socket. A busy flag on the socket holds back the next request
 * until the current reply has been handed over.
 */
#include "TlsTestServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <sys/socket.h>

#include "KeyKit.h"

namespace {

/// A fresh P-256 key and a self-signed certificate for 127.0.0.1 and localhost, both as PEM.
bool makeCertificate(QByteArray *certPem, QByteArray *keyPem, long validSeconds)
{
    const keykit::KeyPair key = keykit::KeyPair::p256();
    *certPem = keykit::selfSignedCertificatePem(key, {.organization = "Test server", .validSeconds = validSeconds});
    *keyPem = key.privatePem();
    // An empty PEM is how a failure in the key kit shows here; the constructor turns it into an
    // error text.
    return !certPem->isEmpty() && !keyPem->isEmpty();
}

// A status not listed still gets a phrase, so the status line keeps its three parts.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// State kept per socket as dynamic properties, so it goes away with the socket and needs no table
// beside it. A property never set reads as an empty buffer or as not busy, which is the right
// start for a new connection.
const char *BufferProperty = "tlsTestServerBuffer";
const char *BusyProperty = "tlsTestServerBusy";
const char *ConnectionProperty = "tlsTestServerConnection";

/// A reply's body, made piece by piece: head, fill, tail.
class BodySource
{
public:
    explicit BodySource(const Reply &reply)
    {
        if (reply.streamed) {
            m_head = reply.streamed->head;
            m_tail = reply.streamed->tail;
            m_fill = reply.streamed->fill;
            // The size never cuts into head or tail: with a head of 10, a tail of 5 and a size of
            // 8, the body is 15 bytes with no fill.
            m_size = std::max<qint64>(reply.streamed->size, m_head.size() + m_tail.size());
        } else {
            m_head = reply.body;
            m_size = m_head.size();
        }
    }

    [[nodiscard]] qint64 size() const { return m_size; }
    [[nodiscard]] bool atEnd() const { return m_offset >= m_size; }

    // Gives up to max bytes and moves on, crossing from head to fill to tail within one call where
    // needed. With head 3, tail 2 and size 10, next(4) gives 3 head bytes and 1 fill byte, then 4
    // fill bytes, then the 2 tail bytes. The fill is made on demand, so a huge body is never held
    // whole.
    QByteArray next(qint64 max)
    {
        QByteArray out;
        const qint64 fillEnd = m_size - m_tail.size();
        while (out.size() < max && m_offset < m_size) {
            const qint64 want = max - out.size();
            qint64 n = 0;
            if (m_offset < m_head.size()) {
                n = std::min(want, m_head.size() - m_offset);
                out += m_head.mid(m_offset, n);
            } else if (m_offset < fillEnd) {
                n = std::min(want, fillEnd - m_offset);
                out += QByteArray(n, m_fill);
            } else {
                n = std::min(want, m_size - m_offset);
                out += m_tail.mid(m_offset - fillEnd, n);
            }
            m_offset += n;
        }
        return out;
    }

private:
    QByteArray m_head;
    QByteArray m_tail;
    char m_fill = 'x';
    qint64 m_size = 0;
    qint64 m_offset = 0;
};

/// Writes one streamed or dripped reply: as the client takes it, or one piece per interval. Lives on its
/// socket and goes with it when the client closes the connection.
class ReplyWriter : public QObject
{
public:
    // The socket is the parent, so a closed connection takes the writer and its timer along. The
    // first piece is written from here, so a short reply can finish, and call done, before the
    // constructor returns.
    ReplyWriter(QSslSocket *socket, const Reply &reply, QByteArray head, std::function<void()> done)
        : QObject(socket)
        , m_socket(socket)
        , m_pending(std::move(head))
        , m_body(reply)
        , m_chunked(reply.chunked)
        , m_dripBytes(reply.dripBytes)
        , m_done(std::move(done))
    {
        if (reply.dripBytes > 0) {
            auto *timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, [this] { drip(); });
            // At least 1 ms, because a timer of 0 would fire on each pass of the event loop.
            timer->start(std::max(1, reply.dripMs));
            drip();
        } else {
            // Bytes leaving the encrypted buffer are the sign that the client takes data, so this
            // signal drives the refill.
            connect(socket, &QSslSocket::encryptedBytesWritten, this, [this] { pump(); });
            pump();
        }
    }

private:
    // A new piece is added while less than 512 KiB waits in the socket, so about 576 KiB is the
    // most that piles up for a client that reads slowly.
    static constexpr qint64 Piece = 64 * 1024;
    static constexpr qint64 Backlog = 512 * 1024;

    /// The next bytes on the wire: what is left of the head, then the body (framed when chunked).
    QByteArray produce(qint64 max)
    {
        // Bytes cut off by the previous call go first, or the stream would be out of order.
        QByteArray out = std::exchange(m_pending, {});
        while (out.size() < max && !m_finished) {
            // Tested before asking for data, so that no empty chunk is framed: a chunk of size 0
            // ends a chunked body.
            if (m_body.atEnd()) {
                if (m_chunked)
                    out += "0\r\n\r\n";
                // Set once the body is used up, though cut-off bytes may still wait in m_pending.
                // The callers therefore test both before they end the reply.
                m_finished = true;
                break;
            }
            // Framing comes on top of max and the excess is kept for later. With max 1, one body
            // byte becomes the 6 bytes of "1\r\nx\r\n": 1 goes out now and 5 follow one by one, so
            // the client also sees chunk headers split.
            const QByteArray data = m_body.next(max - out.size());
            if (m_chunked)
                out += QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
            else
                out += data;
        }
        if (out.size() > max) {
            m_pending = out.mid(max);
            out.truncate(max);
        }
        return out;
    }

    void pump()
    {
        // Counts plain bytes not yet encrypted as well as encrypted ones not yet sent. The m_ended
        // test matters because a finished writer stays connected to the socket's signal until its
        // deletion runs.
        while (!m_ended && m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() < Backlog) {
            const QByteArray piece = produce(Piece);
            // Can be empty: when the last bytes filled the previous piece exactly, this call
            // merely finds the end.
            if (!piece.isEmpty())
                m_socket->write(piece);
            if (m_finished && m_pending.isEmpty()) {
                end();
                return;
            }
        }
    }

    void drip()
    {
        const QByteArray piece = produce(m_dripBytes);
        if (!piece.isEmpty())
            m_socket->write(piece);
        if (m_finished && m_pending.isEmpty())
            end();
    }

    void end()
    {
        // Marked as ended before done() runs, since done() may answer the next request on the same
        // socket at once. Deletion is deferred because this can be running inside the constructor
        // or a signal of the socket.
        m_ended = true;
        const std::function<void()> done = std::move(m_done);
        deleteLater();
        done();
    }

    QSslSocket *m_socket;
    QByteArray m_pending;
    BodySource m_body;
    bool m_chunked = false;
    int m_dripBytes = 0;
    bool m_finished = false;
    bool m_ended = false;
    std::function<void()> m_done;
};

} // namespace

// ---- RecordedRequest

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    // The first match wins when a name is repeated. A missing header and an empty one both give an
    // empty value; hasHeader() tells them apart.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Keeps the order and the repeats as received, and lowers the case so that names compare directly.
QList<QByteArray> RecordedRequest::headerNames() const
{
    QList<QByteArray> names;
    for (const auto &[key, value] : headers)
        names.append(key.toLower());
    return names;
}

// Splits at the first question mark, without decoding: "/a?b=1" has the path "/a" and the query
// "b=1". For the query, "/a?" and "/a" are the same.
QByteArray RecordedRequest::path() const
{
    const int q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray RecordedRequest::query() const
{
    const int q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

// ---- Reply

namespace {
Reply typed(const QByteArray &body, int status, const QByteArray &contentType)
{
    Reply r;
    r.status = status;
    r.body = body;
    r.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", contentType));
    return r;
}
} // namespace

Reply Reply::json(const QByteArray &body, int status) { return typed(body, status, "application/json"); }

Reply Reply::html(const QByteArray &body, int status) { return typed(body, status, "text/html; charset=utf-8"); }

Reply Reply::text(const QByteArray &body, int status) { return typed(body, status, "text/plain; charset=utf-8"); }

Reply Reply::empty(int status)
{
    Reply r;
    r.status = status;
    return r;
}

Reply Reply::redirect(const QByteArray &location, int status)
{
    Reply r;
    r.status = status;
    r.headers.append(std::pair<QByteArray, QByteArray>("Location", location));
    return r;
}

Reply Reply::hang()
{
    Reply r;
    r.action = Action::Hang;
    return r;
}

Reply Reply::drop()
{
    Reply r;
    r.action = Action::Drop;
    return r;
}

// The bytes replace the whole reply, status line included, and the connection is closed after
// them.
Reply Reply::rawBytes(const QByteArray &bytes)
{
    Reply r;
    r.action = Action::Raw;
    r.raw = bytes;
    return r;
}

Reply Reply::reset()
{
    Reply r;
    r.action = Action::Reset;
    return r;
}

// The body is produced while it is sent. For example, size 1000000 with head `["` and tail `"]` is
// a JSON array of one string of 999996 fill bytes.
Reply Reply::stream(qint64 size, const QByteArray &head, const QByteArray &tail, int status,
                    const QByteArray &contentType)
{
    Reply r = typed({}, status, contentType);
    r.streamed = Streamed{size, head, tail, 'x'};
    return r;
}

// Adds separate header lines of the same name, with value() called for 0 up to count - 1.
Reply &Reply::withHeaders(const QByteArray &name, int count, const std::function<QByteArray(int)> &value)
{
    for (int i = 0; i < count; ++i)
        headers.append(std::pair<QByteArray, QByteArray>(name, value(i)));
    return *this;
}

Reply &Reply::inChunks()
{
    chunked = true;
    return *this;
}

// A piece counts bytes on the wire, so the status line and headers are dripped too. With 0 bytes
// the reply is not dripped.
Reply &Reply::dripped(int bytes, int everyMs)
{
    dripBytes = bytes;
    dripMs = everyMs;
    return *this;
}

Reply &Reply::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append(std::pair<QByteArray, QByteArray>(name, value));
    return *this;
}

Reply &Reply::withCookie(const QByteArray &setCookie) { return withHeader("Set-Cookie", setCookie); }

Reply &Reply::after(int ms)
{
    delayMs = ms;
    return *this;
}

// Takes precedence over a delay set with after(): answer() looks at held first.
Reply &Reply::untilReleased()
{
    held = true;
    return *this;
}

// ---- TlsTestServer

TlsTestServer::TlsTestServer(QObject *parent) : TlsTestServer(TlsServerOptions{}, parent) {}

// Each step that fails leaves its reason in m_error and returns, so m_ready turns true only when
// the server is listening.
TlsTestServer::TlsTestServer(const TlsServerOptions &options, QObject *parent) : QTcpServer(parent)
{
    QByteArray certPem, keyPem;
    if (!m_dir.isValid() || !makeCertificate(&certPem, &keyPem, options.validSeconds)) {
        m_error = QStringLiteral("could not make the test certificate");
        return;
    }
    m_certificate = QSslCertificate(certPem, QSsl::Pem);
    m_key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
    if (m_certificate.isNull() || m_key.isNull()) {
        m_error = QStringLiteral("Qt could not read the test certificate");
        return;
    }
    // The certificate signs itself, so the same PEM serves as the CA file a client needs in order
    // to accept this server.
    m_caFile = m_dir.filePath(QStringLiteral("test-ca.pem"));
    QFile file(m_caFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(certPem) != certPem.size()) {
        m_error = QStringLiteral("could not write %1").arg(m_caFile);
        return;
    }
    // Closing flushes the file, so it is complete before a client can connect.
    file.close();
    // Port 0 lets the system pick a free one, so test programs can run side by side; baseUrl()
    // reads it back.
    if (!listen(options.address, 0)) {
        m_error = errorString();
        return;
    }
    m_ready = true;
}

TlsTestServer::~TlsTestServer() { closeConnections(); }

QUrl TlsTestServer::baseUrl() const
{
    return QUrl(QStringLiteral("https://%1:%2").arg(serverAddress().toString()).arg(serverPort()));
}

void TlsTestServer::enqueue(const Reply &reply) { m_queue.push_back(reply); }

void TlsTestServer::setHandler(Handler handler) { m_handler = std::move(handler); }

RecordedRequest TlsTestServer::lastRequest() const
{
    return m_requests.isEmpty() ? RecordedRequest{} : m_requests.constLast();
}

QList<RecordedRequest> TlsTestServer::requestsTo(const QByteArray &path) const { return requestsTo({}, path); }

// An empty method matches any. The path is compared without its query.
QList<RecordedRequest> TlsTestServer::requestsTo(const QByteArray &method, const QByteArray &path) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : m_requests) {
        if ((method.isEmpty() || r.method == method) && r.path() == path)
            out.append(r);
    }
    return out;
}

// Requests recorded before the call count too. Events must be handled while waiting, since the
// server reads its sockets in this same loop and a plain sleep would keep requests from arriving.
bool TlsTestServer::waitForRequests(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_requests.size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return m_requests.size() >= count;
}

void TlsTestServer::releaseHeld()
{
    // The list is taken out first: acting on a reply can let the next buffered request be
    // answered, and if that reply is held too it joins the new list and waits for the next
    // release.
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const auto &act : held)
        act();
}

void TlsTestServer::closeConnections()
{
    // The list is copied and cleared, and the socket's signals to the server are cut before
    // abort(), so the disconnected handler cannot change the list during the loop or schedule a
    // second deletion.
    const QList<QSslSocket *> sockets = m_sockets;
    m_sockets.clear();
    for (QSslSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void TlsTestServer::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    // Numbers start at 1 and are copied into each request, so a test can tell whether two requests
    // shared a connection.
    socket->setProperty(ConnectionProperty, ++m_connectionCount);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(m_certificate);
    config.setPrivateKey(m_key);
    // The client is not asked for a certificate.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->setSslConfiguration(config);
    m_sockets.append(socket);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket] {
        if (m_sockets.removeOne(socket))
            socket->deleteLater();
    });
    socket->startServerEncryption();
}

// Called for new bytes and again by replied(). A request may arrive in several parts, so bytes
// stay in the socket's buffer until head and body are both complete.
void TlsTestServer::onReadyRead(QSslSocket *socket)
{
    QByteArray buffer = socket->property(BufferProperty).toByteArray() + socket->readAll();
    socket->setProperty(BufferProperty, buffer);
    // One request at a time per connection: the client waits for a reply before it sends the next.
    while (!socket->property(BusyProperty).toBool()) {
        // Read afresh on each pass, because answer() can reach replied(), which may already have
        // handled later requests in a nested call.
        buffer = socket->property(BufferProperty).toByteArray();
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QByteArray head = buffer.left(headerEnd);
        const QList<QByteArray> lines = head.split('\n');
        RecordedRequest request;
        // value() gives an empty string for a missing part, so a malformed request line is
        // recorded with empty fields.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines.at(i);
            if (line.endsWith('\r'))
                line.chop(1);
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon);
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append(std::pair<QByteArray, QByteArray>(name, value));
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n". For "POST /a HTTP/1.1", "Content-Length: 2" and
        // the body "{}", headerEnd is 35 and the total 41. Without a Content-Length the body
        // counts as empty.
        const qsizetype total = headerEnd + 4 + contentLength;
        if (buffer.size() < total)
            return;
        request.body = buffer.mid(headerEnd + 4, contentLength);
        request.raw = buffer.left(total);
        request.connection = socket->property(ConnectionProperty).toInt();
        // The request leaves the buffer before it is signalled and answered, or a nested call
        // would handle it again. Bytes after it stay for the next one.
        socket->setProperty(BufferProperty, buffer.mid(total));
        // Recorded before the answer goes out, so a client that has its reply is already in the
        // counts.
        m_requests.append(request);
        Q_EMIT requestReceived(request);
        answer(socket, request);
    }
}

void TlsTestServer::answer(QSslSocket *socket, const RecordedRequest &request)
{
    Reply reply;
    // A queued reply is used once; the handler serves whenever the queue is empty. The fallback
    // names the request, so that a test with a gap in its script shows which one was unexpected.
    if (!m_queue.empty()) {
        reply = m_queue.front();
        m_queue.pop_front();
    } else if (m_handler) {
        reply = m_handler(request);
    } else {
        reply = Reply::text("unscripted request: " + request.method + ' ' + request.target, 500);
    }

    // Must come before act(): a plain reply runs replied() at once, and a flag set after that
    // would block the connection for good.
    socket->setProperty(BusyProperty, true);
    // A delayed or held reply can outlive its connection; the guard then reads as null and nothing
    // is done.
    QPointer<QSslSocket> guard(socket);
    auto act = [this, guard, reply] {
        if (!guard)
            return;
        switch (reply.action) {
        case Reply::Action::Hang: return; // stays busy: nothing more is answered on this connection
        case Reply::Action::Drop: guard->abort(); return;
        case Reply::Action::Reset: {
            // With a zero linger time, closing the socket sends RST instead of FIN.
            const linger immediately{1, 0};
            ::setsockopt(int(guard->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
            guard->abort();
            return;
        }
        case Reply::Action::Raw:
            guard->write(reply.raw);
            // Closes after the pending bytes are written, where abort() would discard them.
            guard->disconnectFromHost();
            return;
        case Reply::Action::Respond:
            if (reply.streamed || reply.chunked || reply.dripBytes > 0) {
                QSslSocket *socket = guard;
                // The head alone is serialized, as the writer makes the body itself. The busy flag
                // is cleared when the writer has handed over its last piece.
                new ReplyWriter(socket, reply, serialize(reply, false), [this, guard] {
                    if (guard)
                        replied(guard);
                });
                return;
            }
            guard->write(serialize(reply));
            replied(guard);
            return;
        }
    };
    if (reply.held)
        m_held.append(act);
    else if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, act);
    else
        act();
}

// The buffer has to be looked at here: bytes already read from the socket cause no further
// readyRead, so a request waiting there would go unanswered.
void TlsTestServer::replied(QSslSocket *socket)
{
    socket->setProperty(BusyProperty, false);
    if (!socket->property(BufferProperty).toByteArray().isEmpty())
        onReadyRead(socket);
}

QByteArray TlsTestServer::serialize(const Reply &reply, bool withBody)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    // A Content-Length set by the test is sent as given and none is added, so a reply can announce
    // a length other than its body's.
    bool hasLength = false;
    for (const auto &[name, value] : reply.headers) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            hasLength = true;
        out += name + ": " + value + "\r\n";
    }
    // Goes through BodySource so that the announced length includes its minimum of head plus tail.
    const qint64 length = reply.streamed ? BodySource(reply).size() : reply.body.size();
    if (reply.chunked)
        out += "Transfer-Encoding: chunked\r\n";
    else if (!hasLength)
        out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    out += "\r\n";
    if (withBody)
        out += reply.body;
    return out;
}

// The build's settings with two changes: requests go to this server, and its certificate is
// accepted as an extra CA. The server must be listening already, as the URL carries its port.
Settings testSettings(const TlsTestServer &server)
{
    Settings s = Settings::fromBuild();
    s.baseUrl = server.baseUrl();
    s.extraCaFile = server.caFile();
    return s;
}
