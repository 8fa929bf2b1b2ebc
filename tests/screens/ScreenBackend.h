#pragma once

#include <QJSValue>
#include <QObject>
#include <QVariantMap>

#include <memory>

class TlsTestServer;
class VantrelAdminApp;

/**
 * What a gallery declares (first) to show a screen with data: a scripted HTTPS server and an application
 * (client, session, toast center) pointed at it, made when the gallery is built. `routes` maps
 * "METHOD /path" to a reply: a JSON text, or {status, body, delay, contentType}. Other requests get 500.
 */
class ScreenBackend : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap routes READ routes WRITE setRoutes NOTIFY routesChanged)

public:
    explicit ScreenBackend(QObject *parent = nullptr);
    ~ScreenBackend() override;

    [[nodiscard]] QVariantMap routes() const { return m_routes; }
    void setRoutes(const QVariantMap &routes);

Q_SIGNALS:
    void routesChanged();

private:
    std::unique_ptr<TlsTestServer> m_server;
    std::unique_ptr<VantrelAdminApp> m_app;
    QVariantMap m_routes;
};
