#pragma once

#include "APIClient.h"
#include "TlsTestServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>

#include <QCoroTimer>

#include <functional>
#include <memory>

/// Resumes after ms, as a request would (a stand-in for a slow submission).
inline QCoro::Task<> later(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

/**
 * A scripted back end for the screen-model tests: the shared client points at it with a CSRF cookie in
 * place, each "METHOD path" answers with the reply set for it (500 when none), and every request is kept.
 */
class ScriptedBackend
{
public:
    ScriptedBackend()
    {
        server = std::make_unique<TlsTestServer>();
        server->setHandler([this](const RecordedRequest &request) {
            const QByteArray key = request.method + ' ' + request.path();
            if (dynamic.contains(key))
                return dynamic.value(key)(request);
            return routes.value(key, Reply::text("unscripted", 500));
        });
        client = std::make_unique<APIClient>(testSettings(*server));
        client->restoreCookies({{QStringLiteral("csrf_token"), QStringLiteral("tok"), std::nullopt}});
        APIClient::setShared(client.get());
    }
    ~ScriptedBackend()
    {
        APIClient::setShared(nullptr);
        client.reset();
        server.reset();
    }

    [[nodiscard]] bool ready() const { return server->isReady(); }

    void on(const QByteArray &methodAndPath, const Reply &reply) { routes.insert(methodAndPath, reply); }
    void on(const QByteArray &methodAndPath, std::function<Reply(const RecordedRequest &)> handler)
    {
        dynamic.insert(methodAndPath, handler);
    }

    /// The requests of one method and path, in the order received.
    [[nodiscard]] QList<RecordedRequest> sent(const QByteArray &method, const QByteArray &path) const
    {
        return server->requestsTo(method, path);
    }

    [[nodiscard]] static QJsonObject jsonBody(const RecordedRequest &r)
    {
        return QJsonDocument::fromJson(r.body).object();
    }

    /// The text fields of a multipart body, by name.
    [[nodiscard]] static QMap<QString, QString> multipartFields(const RecordedRequest &r)
    {
        QMap<QString, QString> fields;
        const QByteArray type = r.header("Content-Type");
        const qsizetype at = type.indexOf("boundary=");
        if (at < 0)
            return fields;
        const QByteArray boundary = "--" + type.mid(at + 9);
        const QList<QByteArray> parts = splitParts(r.body, boundary);
        static const QRegularExpression name(QStringLiteral("name=\"([^\"]*)\""));
        for (const QByteArray &part : parts) {
            const qsizetype split = part.indexOf("\r\n\r\n");
            if (split < 0)
                continue;
            const QString head = QString::fromUtf8(part.left(split));
            const QRegularExpressionMatch m = name.match(head);
            if (m.hasMatch())
                fields.insert(m.captured(1), QString::fromUtf8(part.mid(split + 4)));
        }
        return fields;
    }

    std::unique_ptr<TlsTestServer> server;
    std::unique_ptr<APIClient> client;
    QMap<QByteArray, Reply> routes;
    QMap<QByteArray, std::function<Reply(const RecordedRequest &)>> dynamic;

private:
    static QList<QByteArray> splitParts(const QByteArray &body, const QByteArray &boundary)
    {
        QList<QByteArray> parts;
        qsizetype from = body.indexOf(boundary);
        while (from >= 0) {
            from += boundary.size();
            if (body.mid(from, 2) == "--")
                break;
            from += 2; // CRLF after the boundary
            const qsizetype next = body.indexOf("\r\n" + boundary, from);
            if (next < 0)
                break;
            parts.append(body.mid(from, next - from));
            from = next + 2;
        }
        return parts;
    }
};
