#pragma once
// TLS listener and HTTP/1.1 connections. One thread: every reply is computed at once (or, for a deferred one,
// off the main thread) and written after the configured latency by a timer, so a delayed reply never holds up
// another connection.

#include "Http.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>
#include <functional>

class QSslSocket;

namespace devbackend {

using RequestHandler = std::function<HttpResponse(const HttpRequest &)>;

class HttpServer : public QTcpServer
{
    Q_OBJECT
public:
    HttpServer(QSslConfiguration tls, ServerLimits limits, int latencyMs, RequestHandler handler,
               QObject *parent = nullptr);

    [[nodiscard]] const ServerLimits &limits() const { return m_limits; }
    [[nodiscard]] int latencyMs() const { return m_latencyMs; }
    [[nodiscard]] HttpResponse handle(const HttpRequest &request) const { return m_handler(request); }
    void connectionClosed() { --m_connections; }

    // One line per request on stderr: method, path without query, status.
    static void logRequest(const QByteArray &method, const QString &path, int status);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QSslConfiguration m_tls;
    ServerLimits m_limits;
    int m_latencyMs;
    RequestHandler m_handler;
    int m_connections = 0;
};

class HttpConnection : public QObject
{
    Q_OBJECT
public:
    HttpConnection(HttpServer *server, QSslSocket *socket);
    ~HttpConnection() override;

private:
    enum class State { Headers, Body, Responding, Closing };

    void onReadyRead();
    void process();
    void dispatch();
    void reply(const QByteArray &method, const QString &path, const HttpResponse &response, bool close);
    void fail(int status, const QString &msg); // replies and closes
    void send(const HttpResponse &response, bool close);
    void pump(); // hands the socket the next pieces of the reply being sent
    void drop();

    QPointer<HttpServer> m_server;
    QSslSocket *m_socket;
    QTimer m_idle;
    State m_state = State::Headers;
    QByteArray m_buffer;
    HttpRequest m_request;
    qsizetype m_bodyLength = 0;
    bool m_keepAlive = true;
    QByteArray m_outgoing; ///< the body being sent
    qsizetype m_outgoingAt = 0;
    bool m_closeAfterSend = false;
};

} // namespace devbackend
