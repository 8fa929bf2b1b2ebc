/*
 * Answers an application's HTTPS requests from a table that QML can replace. The handler looks the
 * table up on each request, so a reply follows the routes set when the request arrives, not those
 * at construction.
 */
#include "ScreenBackend.h"

#include "APIClient.h"
#include "TlsTestServer.h"
#include "VantrelAdminApp.h"

ScreenBackend::ScreenBackend(QObject *parent) : QObject(parent), m_server(std::make_unique<TlsTestServer>())
{
    m_server->setHandler([this](const RecordedRequest &request) {
        const QVariant route = m_routes.value(QString::fromLatin1(request.method + ' ' + request.path()));
        if (!route.isValid())
            return Reply::text("unscripted", 500);
        if (route.typeId() == QMetaType::QString)
            return Reply::json(route.toString().toUtf8());
        const QVariantMap m = route.toMap();
        Reply reply = m.value(QStringLiteral("contentType")).toString() == QLatin1String("html")
                          ? Reply::html(m.value(QStringLiteral("body")).toString().toUtf8(),
                                        m.value(QStringLiteral("status"), 200).toInt())
                          : Reply::json(m.value(QStringLiteral("body")).toString().toUtf8(),
                                        m.value(QStringLiteral("status"), 200).toInt());
        // Checked last, so a truthy "hang" wins over status, body and delay.
        if (m.value(QStringLiteral("hang")).toBool())
            return Reply::hang();
        return reply.after(m.value(QStringLiteral("delay"), 0).toInt());
    });
    m_app = std::make_unique<VantrelAdminApp>(testSettings(*m_server));
    m_app->client()->restoreCookies({{QStringLiteral("csrf_token"), QStringLiteral("screens"), std::nullopt}});
}

ScreenBackend::~ScreenBackend()
{
    // Left to the implicit order, m_routes would be destroyed first, while the server whose
    // handler reads it still stood. The application goes before the server it points at.
    m_app.reset();
    m_server.reset();
}

void ScreenBackend::setRoutes(const QVariantMap &routes)
{
    m_routes = routes;
    Q_EMIT routesChanged();
}
