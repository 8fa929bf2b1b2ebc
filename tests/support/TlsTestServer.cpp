#include "TlsTestServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include "KeyKit.h"

namespace {

/// A fresh P-256 key and a self-signed certificate for 127.0.0.1 and localhost, both as PEM.
bool makeCertificate(QByteArray *certPem, QByteArray *keyPem)
{
    const keykit::KeyPair key = keykit::KeyPair::p256();
    *certPem = keykit::selfSignedCertificatePem(key, {.organization = "Test server"});
    *keyPem = key.privatePem();
    return !certPem->isEmpty() && !keyPem->isEmpty();
}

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

const char *BufferProperty = "tlsTestServerBuffer";
const char *BusyProperty = "tlsTestServerBusy";
const char *ConnectionProperty = "tlsTestServerConnection";

} // namespace

// ---- RecordedRequest

QByteArray RecordedRequest::header(const QByteArray &name) const
{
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

QList<QByteArray> RecordedRequest::headerNames() const
{
    QList<QByteArray> names;
    for (const auto &[key, value] : headers)
        names.append(key.toLower());
    return names;
}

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

Reply Reply::json(const QByteArray &body, int status)
{
    return typed(body, status, "application/json");
}

Reply Reply::html(const QByteArray &body, int status)
{
    return typed(body, status, "text/html; charset=utf-8");
}

Reply Reply::text(const QByteArray &body, int status)
{
    return typed(body, status, "text/plain; charset=utf-8");
}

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

Reply Reply::rawBytes(const QByteArray &bytes)
{
    Reply r;
    r.action = Action::Raw;
    r.raw = bytes;
    return r;
}

Reply &Reply::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append(std::pair<QByteArray, QByteArray>(name, value));
    return *this;
}

Reply &Reply::withCookie(const QByteArray &setCookie)
{
    return withHeader("Set-Cookie", setCookie);
}

Reply &Reply::after(int ms)
{
    delayMs = ms;
    return *this;
}

Reply &Reply::untilReleased()
{
    held = true;
    return *this;
}

// ---- TlsTestServer

TlsTestServer::TlsTestServer(QObject *parent)
    : QTcpServer(parent)
{
    QByteArray certPem, keyPem;
    if (!m_dir.isValid() || !makeCertificate(&certPem, &keyPem)) {
        m_error = QStringLiteral("could not make the test certificate");
        return;
    }
    m_certificate = QSslCertificate(certPem, QSsl::Pem);
    m_key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
    if (m_certificate.isNull() || m_key.isNull()) {
        m_error = QStringLiteral("Qt could not read the test certificate");
        return;
    }
    m_caFile = m_dir.filePath(QStringLiteral("test-ca.pem"));
    QFile file(m_caFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(certPem) != certPem.size()) {
        m_error = QStringLiteral("could not write %1").arg(m_caFile);
        return;
    }
    file.close();
    if (!listen(QHostAddress::LocalHost, 0)) {
        m_error = errorString();
        return;
    }
    m_ready = true;
}

TlsTestServer::~TlsTestServer()
{
    closeConnections();
}

QUrl TlsTestServer::baseUrl() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(serverPort()));
}

void TlsTestServer::enqueue(const Reply &reply)
{
    m_queue.push_back(reply);
}

void TlsTestServer::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

RecordedRequest TlsTestServer::lastRequest() const
{
    return m_requests.isEmpty() ? RecordedRequest{} : m_requests.constLast();
}

bool TlsTestServer::waitForRequests(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_requests.size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return m_requests.size() >= count;
}

void TlsTestServer::releaseHeld()
{
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const auto &act : held)
        act();
}

void TlsTestServer::closeConnections()
{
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
    socket->setProperty(ConnectionProperty, ++m_connectionCount);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(m_certificate);
    config.setPrivateKey(m_key);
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

void TlsTestServer::onReadyRead(QSslSocket *socket)
{
    QByteArray buffer = socket->property(BufferProperty).toByteArray() + socket->readAll();
    socket->setProperty(BufferProperty, buffer);
    // One request at a time per connection: the client waits for a reply before it sends the next.
    while (!socket->property(BusyProperty).toBool()) {
        buffer = socket->property(BufferProperty).toByteArray();
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QByteArray head = buffer.left(headerEnd);
        const QList<QByteArray> lines = head.split('\n');
        RecordedRequest request;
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
        const qsizetype total = headerEnd + 4 + contentLength;
        if (buffer.size() < total)
            return;
        request.body = buffer.mid(headerEnd + 4, contentLength);
        request.raw = buffer.left(total);
        request.connection = socket->property(ConnectionProperty).toInt();
        socket->setProperty(BufferProperty, buffer.mid(total));
        m_requests.append(request);
        Q_EMIT requestReceived(request);
        answer(socket, request);
    }
}

void TlsTestServer::answer(QSslSocket *socket, const RecordedRequest &request)
{
    Reply reply;
    if (!m_queue.empty()) {
        reply = m_queue.front();
        m_queue.pop_front();
    } else if (m_handler) {
        reply = m_handler(request);
    } else {
        reply = Reply::text("unscripted request: " + request.method + ' ' + request.target, 500);
    }

    socket->setProperty(BusyProperty, true);
    QPointer<QSslSocket> guard(socket);
    auto act = [this, guard, reply] {
        if (!guard)
            return;
        switch (reply.action) {
        case Reply::Action::Hang:
            return; // stays busy: nothing more is answered on this connection
        case Reply::Action::Drop:
            guard->abort();
            return;
        case Reply::Action::Raw:
            guard->write(reply.raw);
            guard->disconnectFromHost();
            return;
        case Reply::Action::Respond:
            guard->write(serialize(reply));
            guard->setProperty(BusyProperty, false);
            if (!guard->property(BufferProperty).toByteArray().isEmpty())
                onReadyRead(guard);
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

QByteArray TlsTestServer::serialize(const Reply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    bool hasLength = false;
    for (const auto &[name, value] : reply.headers) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            hasLength = true;
        out += name + ": " + value + "\r\n";
    }
    if (!hasLength)
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "\r\n";
    out += reply.body;
    return out;
}

Settings testSettings(const TlsTestServer &server)
{
    Settings s = Settings::fromBuild();
    s.baseUrl = server.baseUrl();
    s.extraCaFile = server.caFile();
    return s;
}
