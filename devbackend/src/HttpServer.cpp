/*
 * Accepts TLS connections and runs each through a cycle of states: Headers, Body, Responding, and
 * back to Headers or on to Closing. Arriving bytes collect in m_buffer, process cuts one request
 * out of them, dispatch asks the handler, and reply, send and pump write the answer. One request
 * per connection is handled at a time; later ones wait in the buffer until pump has handed over
 * the last piece. A connection is a child of its socket, so deleting the socket ends both and
 * lowers the server's count.
 */
#include "HttpServer.h"

#include <QDateTime>
#include <QLocale>
#include <QSslSocket>
#include <QUrl>
#include <algorithm>
#include <cstdio>

namespace devbackend {

HttpServer::HttpServer(QSslConfiguration tls, ServerLimits limits, int latencyMs, RequestHandler handler,
                       QObject *parent)
    : QTcpServer(parent)
    , m_tls(tls)
    , m_limits(limits)
    , m_latencyMs(latencyMs)
    , m_handler(std::move(handler))
{}

void HttpServer::logRequest(const QByteArray &method, const QString &path, int status)
{
    // Only printable characters reach the log; the query (tokens, keywords) never does.
    QByteArray safePath = path.toUtf8();
    // Control characters decoded from the path, such as a line break from "%0A", would split the
    // log line. The cast keeps UTF-8 bytes above 0x7f from looking negative and being replaced.
    for (char &c : safePath) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    if (safePath.size() > 200)
        safePath = safePath.left(200) + "...";
    std::fprintf(stderr, "%s %s %d\n", method.isEmpty() ? "-" : method.constData(), safePath.constData(), status);
    std::fflush(stderr);
}

void HttpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->deleteLater();
        return;
    }
    // Checked before an HttpConnection exists, because its destructor lowers the count: each
    // increment below must pair with exactly one connection object.
    if (m_connections >= m_limits.maxConnections) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_connections;
    // The certificate settings must be in place before encryption starts, and the connection
    // object must exist by then to receive the socket's signals.
    socket->setSslConfiguration(m_tls);
    new HttpConnection(this, socket);
    socket->startServerEncryption();
}

HttpConnection::HttpConnection(HttpServer *server, QSslSocket *socket)
    : QObject(socket)
    , m_server(server)
    , m_socket(socket)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(server->limits().idleTimeoutMs);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        // Idle between requests, or too slow to send one: drop the connection.
        if (m_state != State::Responding)
            drop();
    });
    // Started before the TLS handshake, so a client that stalls in it is dropped too.
    m_idle.start();
    connect(socket, &QSslSocket::readyRead, this, &HttpConnection::onReadyRead);
    // As encrypted bytes leave, the next pieces of the body can follow.
    connect(socket, &QSslSocket::encryptedBytesWritten, this, [this] {
        if (!m_outgoing.isEmpty())
            pump();
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            m_socket->deleteLater();
    });
    connect(socket, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), this,
            [](const QList<QSslError> &) { /* the server does not ask for client certificates */ });
}

HttpConnection::~HttpConnection()
{
    // Null while the server itself is being destroyed and deletes its sockets; there is no count
    // left to lower then.
    if (m_server)
        m_server->connectionClosed();
}

void HttpConnection::drop()
{
    // Set first, so that bytes still arriving are thrown away. abort discards unsent output,
    // unlike the orderly close in pump.
    m_state = State::Closing;
    m_socket->abort();
    m_socket->deleteLater();
}

void HttpConnection::onReadyRead()
{
    if (m_state == State::Closing) {
        m_socket->readAll();
        return;
    }
    m_buffer.append(m_socket->readAll());
    const ServerLimits &lim = m_server->limits();
    // Room for one full head, its blank line and one full body. With the default limits that is
    // 16384 + 25165824 + 4 = 25182212 bytes.
    if (m_buffer.size() > lim.maxHeaderBytes + lim.maxBodyBytes + 4) {
        // A client that pipelines without reading its replies; stop listening to it.
        drop();
        return;
    }
    if (m_state != State::Responding)
        m_idle.start();
    process();
}

// Resumes wherever the state says. Without enough bytes it returns and leaves state and buffer as
// they are, and the next arrival calls it again. While a reply is under way it does nothing, which
// keeps replies in the order of their requests.
void HttpConnection::process()
{
    const ServerLimits &lim = m_server->limits();
    while (true) {
        if (m_state == State::Headers) {
            // Blank lines between requests are allowed.
            while (m_buffer.startsWith("\r\n"))
                m_buffer.remove(0, 2);
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_buffer.size() > lim.maxHeaderBytes)
                    fail(431, QStringLiteral("请求头过大"));
                return;
            }
            if (end > lim.maxHeaderBytes) {
                fail(431, QStringLiteral("请求头过大"));
                return;
            }
            const QByteArray head = m_buffer.left(end);
            m_buffer.remove(0, end + 4);
            RequestHead parsed = parseRequestHead(head, lim);
            // Stored before the error check because fail logs the method and path from m_request.
            m_request = std::move(parsed.request);
            m_request.peer = m_socket->peerAddress();
            if (parsed.errorStatus != 0) {
                fail(parsed.errorStatus, parsed.errorMessage);
                return;
            }
            m_keepAlive = parsed.keepAlive;
            m_bodyLength = parsed.bodyLength;
            // The client holds its body back until it sees this line.
            if (parsed.expectsContinue)
                m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            m_state = State::Body;
        }
        if (m_state == State::Body) {
            // A length of 0 passes at once, so a request without a body goes straight to dispatch.
            if (m_buffer.size() < m_bodyLength)
                return;
            m_request.body = m_buffer.left(m_bodyLength);
            m_buffer.remove(0, m_bodyLength);
            dispatch();
            return;
        }
        return;
    }
}

void HttpConnection::dispatch()
{
    m_state = State::Responding;
    // The idle limit must not cut off a slow handler, a configured latency or a long download;
    // pump starts the timer again.
    m_idle.stop();
    HttpResponse response;
    // An exception must not escape into Qt's event loop.
    try {
        response = m_server->handle(m_request);
    } catch (const std::exception &) {
        response = HttpResponse::message(500, QStringLiteral("服务器内部错误"));
    }
    const bool close = !m_keepAlive;
    if (response.deferred) {
        // The connection may be gone when a deferred reply is ready, so it is held weakly, and
        // method and path are copied for the log.
        QPointer<HttpConnection> self(this);
        const QByteArray method = m_request.method;
        const QString path = m_request.path;
        response.deferred([self, method, path, close](const HttpResponse &ready) {
            if (self)
                self->reply(method, path, ready, close);
        });
        return;
    }
    reply(m_request.method, m_request.path, response, close);
}

void HttpConnection::reply(const QByteArray &method, const QString &path, const HttpResponse &response, bool close)
{
    HttpServer::logRequest(method, path, response.status);
    const int latency = m_server ? m_server->latencyMs() : 0;
    if (latency <= 0) {
        send(response, close);
    } else {
        // With this as context the timer is dropped if the connection is deleted first. The reply
        // is copied since the caller's object is gone by then.
        QTimer::singleShot(latency, this, [this, response, close] { send(response, close); });
    }
}

// Closes even if the client asked to keep the connection: after a refused head it is not known
// where the next request begins.
void HttpConnection::fail(int status, const QString &msg)
{
    HttpServer::logRequest(m_request.method, m_request.path, status);
    m_state = State::Responding;
    m_idle.stop();
    const HttpResponse response = HttpResponse::message(status, msg);
    const int latency = m_server->latencyMs();
    if (latency <= 0)
        send(response, true);
    else
        QTimer::singleShot(latency, this, [this, response] { send(response, true); });
}

void HttpConnection::send(const HttpResponse &response, bool close)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray head;
    head += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    head += "Server: vantrel-devbackend\r\n";
    // The C locale gives the English day and month names that HTTP dates need.
    head += "Date: "
            + QLocale::c()
                  .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                  .toLatin1()
            + "\r\n";
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    // Sent for an empty body too, as a client on an open connection finds the end of the reply by
    // it.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\n";
    for (const auto &h : response.headers)
        head += h.first + ": " + h.second + "\r\n";
    head += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    m_socket->write(head);
    m_outgoing = response.body;
    m_outgoingAt = 0;
    m_closeAfterSend = close;
    pump();
}

void HttpConnection::pump()
{
    // The body goes to the TLS socket a piece at a time as it drains. Handed over whole, a 350 MB export was
    // encrypted into one growing buffer before its first byte left: 12 to 18 s of copying per download.
    constexpr qsizetype kPiece = 256 * 1024;
    // Counts both plain and encrypted bytes still queued, so a new piece is added only below 256
    // KiB. A 600 KiB body goes out as 256, 256 and 88.
    while (m_outgoingAt < m_outgoing.size() && m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() < kPiece) {
        const qsizetype n = std::min(kPiece, m_outgoing.size() - m_outgoingAt);
        m_socket->write(m_outgoing.constData() + m_outgoingAt, n);
        m_outgoingAt += n;
    }
    if (m_outgoingAt < m_outgoing.size())
        return; // more when the socket has written some
    // Emptied so that further encryptedBytesWritten signals do not run pump again.
    m_outgoing = {};
    m_outgoingAt = 0;
    if (m_state != State::Responding)
        return;
    if (m_closeAfterSend) {
        m_state = State::Closing;
        // Lets queued bytes go out first; the disconnected signal then deletes the socket.
        m_socket->disconnectFromHost();
        return;
    }
    m_state = State::Headers;
    m_idle.start();
    // A pipelined request may already wait in the buffer.
    QTimer::singleShot(0, this, [this] {
        // Run from the event loop so that many pipelined requests do not nest calls. New bytes may
        // have started a request in the meantime, hence the check.
        if (m_state == State::Headers)
            process();
    });
}

} // namespace devbackend
