#include "HttpServer.h"

#include <QDateTime>
#include <QLocale>
#include <QSslSocket>
#include <QUrl>
#include <cstdio>

namespace devbackend {

HttpServer::HttpServer(QSslConfiguration tls, ServerLimits limits, int latencyMs, RequestHandler handler,
                       QObject *parent)
    : QTcpServer(parent), m_tls(std::move(tls)), m_limits(limits), m_latencyMs(latencyMs),
      m_handler(std::move(handler))
{
}

void HttpServer::logRequest(const QByteArray &method, const QString &path, int status)
{
    // Only printable characters reach the log; the query (tokens, keywords) never does.
    QByteArray safePath = path.toUtf8();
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
    if (m_connections >= m_limits.maxConnections) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_connections;
    socket->setSslConfiguration(m_tls);
    new HttpConnection(this, socket);
    socket->startServerEncryption();
}

HttpConnection::HttpConnection(HttpServer *server, QSslSocket *socket)
    : QObject(socket), m_server(server), m_socket(socket)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(server->limits().idleTimeoutMs);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        // Idle between requests, or too slow to send one: drop the connection.
        if (m_state != State::Responding)
            drop();
    });
    m_idle.start();
    connect(socket, &QSslSocket::readyRead, this, &HttpConnection::onReadyRead);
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
    if (m_server)
        m_server->connectionClosed();
}

void HttpConnection::drop()
{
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
    if (m_buffer.size() > lim.maxHeaderBytes + lim.maxBodyBytes + 4) {
        // A client that pipelines without reading its replies; stop listening to it.
        drop();
        return;
    }
    if (m_state != State::Responding)
        m_idle.start();
    process();
}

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
            m_request = HttpRequest();
            m_request.peer = m_socket->peerAddress();
            if (!parseHead(head))
                return;
            m_state = State::Body;
        }
        if (m_state == State::Body) {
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

bool HttpConnection::parseHead(const QByteArray &head)
{
    const ServerLimits &lim = m_server->limits();
    const QList<QByteArray> lines = head.split('\n');
    QByteArray requestLine = lines.value(0);
    if (requestLine.endsWith('\r'))
        requestLine.chop(1);
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3) {
        fail(400, QStringLiteral("请求行格式错误"));
        return false;
    }
    const QByteArray method = parts.at(0);
    const QByteArray target = parts.at(1);
    const QByteArray version = parts.at(2);
    bool methodOk = !method.isEmpty() && method.size() <= 16;
    for (char c : method)
        methodOk = methodOk && c >= 'A' && c <= 'Z';
    if (!methodOk || !target.startsWith('/') || target.size() > 8192) {
        fail(400, QStringLiteral("请求行格式错误"));
        return false;
    }
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        fail(505, QStringLiteral("不支持的 HTTP 版本"));
        return false;
    }
    m_request.method = method;
    m_request.version = version;

    const qsizetype q = target.indexOf('?');
    const QByteArray rawPath = q < 0 ? target : target.left(q);
    m_request.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
    const auto path = decodeUtf8(QByteArray::fromPercentEncoding(rawPath));
    if (!path || path->contains(QChar(0))) {
        fail(400, QStringLiteral("请求路径编码错误"));
        return false;
    }
    m_request.path = *path;

    if (lines.size() - 1 > lim.maxHeaderCount) {
        fail(431, QStringLiteral("请求头过多"));
        return false;
    }
    qint64 contentLength = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(' ') || line.startsWith('\t')) {
            fail(400, QStringLiteral("请求头格式错误"));
            return false;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            fail(400, QStringLiteral("请求头格式错误"));
            return false;
        }
        const QByteArray name = line.left(colon).toLower();
        for (char c : name) {
            if (c <= 0x20 || c >= 0x7f || c == '(' || c == ')' || c == ',' || c == '/' || c == ';' || c == '<'
                || c == '>' || c == '=' || c == '@' || c == '[' || c == ']' || c == '{' || c == '}' || c == '"') {
                fail(400, QStringLiteral("请求头格式错误"));
                return false;
            }
        }
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = !value.isEmpty() && value.size() <= 18;
            for (char c : value)
                ok = ok && c >= '0' && c <= '9';
            const qint64 n = ok ? value.toLongLong(&ok) : -1;
            if (!ok || (contentLength >= 0 && contentLength != n)) {
                fail(400, QStringLiteral("Content-Length 无效"));
                return false;
            }
            contentLength = n;
        } else if (name == "transfer-encoding") {
            fail(501, QStringLiteral("不支持分块传输，请发送 Content-Length"));
            return false;
        }
        m_request.headers.append({name, value});
    }

    const QByteArray connection = m_request.header("connection").toLower();
    if (version == "HTTP/1.0")
        m_keepAlive = connection.contains("keep-alive");
    else
        m_keepAlive = !connection.contains("close");

    if (contentLength > lim.maxBodyBytes) {
        fail(413, QStringLiteral("请求体过大"));
        return false;
    }
    m_bodyLength = contentLength < 0 ? 0 : contentLength;
    if (m_bodyLength > 0 && m_request.header("expect").toLower() == "100-continue")
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    return true;
}

void HttpConnection::dispatch()
{
    m_state = State::Responding;
    m_idle.stop();
    HttpResponse response;
    try {
        response = m_server->handle(m_request);
    } catch (const std::exception &) {
        response = HttpResponse::message(500, QStringLiteral("服务器内部错误"));
    }
    const bool close = !m_keepAlive;
    if (response.deferred) {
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
        QTimer::singleShot(latency, this, [this, response, close] { send(response, close); });
    }
}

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
    QByteArray out;
    out.reserve(response.body.size() + 512);
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    out += "Server: vantrel-devbackend\r\n";
    out += "Date: "
           + QLocale::c()
                 .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                 .toLatin1()
           + "\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\n";
    for (const auto &h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    out += response.body;
    m_socket->write(out);

    if (close) {
        m_state = State::Closing;
        m_socket->disconnectFromHost();
        return;
    }
    m_state = State::Headers;
    m_idle.start();
    // A pipelined request may already wait in the buffer.
    QTimer::singleShot(0, this, [this] {
        if (m_state == State::Headers)
            process();
    });
}

} // namespace devbackend
