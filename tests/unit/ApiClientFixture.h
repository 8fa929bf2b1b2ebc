#pragma once

// The scripted TLS server, a client of it and the operations the client tests run through it.

#include "APIClient.h"
#include "ScopedClient.h"
#include "RunTask.h"
#include "TlsTestServer.h"

#include <QNetworkAccessManager>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace apiclient_fixture {

/// A record for the JSON reads: an object with a text "name".
struct Named {
    QString name;
    static Named fromJson(const QJsonValue &value)
    {
        if (!value.isObject() || !value.toObject().value(QLatin1String("name")).isString())
            throw DecodingError(QStringLiteral("缺少 name"));
        return Named{value.toObject().value(QLatin1String("name")).toString()};
    }
};

QStringList names(const QList<Named> &list)
{
    QStringList out;
    for (const Named &n : list)
        out.append(n.name);
    return out;
}

const QString OpPath = QStringLiteral("/admin/op");
const QJsonObject OpBody{{QStringLiteral("a"), 1}};
const APIClient::Fields OpFields{{QStringLiteral("a"), QStringLiteral("b")}};

/// Every operation of a client, reduced to "send it and ignore the result": the client's own calls, which belong
/// to no scope, or a `const ScopedClient`'s, the same calls under its scope.
template<typename Client = APIClient> std::function<QCoro::Task<>(Client &)> operation(const QString &name)
{
    if (name == QLatin1String("getText"))
        return [](Client &c) -> QCoro::Task<> { co_await c.getText(OpPath); };
    if (name == QLatin1String("getData"))
        return [](Client &c) -> QCoro::Task<> { co_await c.getData(OpPath); };
    if (name == QLatin1String("postJSON"))
        return [](Client &c) -> QCoro::Task<> { co_await c.postJSON(OpPath, OpBody); };
    if (name == QLatin1String("putJSON"))
        return [](Client &c) -> QCoro::Task<> { co_await c.putJSON(OpPath, OpBody); };
    if (name == QLatin1String("patchJSON"))
        return [](Client &c) -> QCoro::Task<> { co_await c.patchJSON(OpPath, OpBody); };
    if (name == QLatin1String("postForm"))
        return [](Client &c) -> QCoro::Task<> { co_await c.postForm(OpPath, OpFields); };
    if (name == QLatin1String("postFormNoAuth"))
        return [](Client &c) -> QCoro::Task<> { co_await c.postForm(OpPath, OpFields, false); };
    if (name == QLatin1String("postMultipart"))
        return [](Client &c) -> QCoro::Task<> { co_await c.postMultipart(OpPath, OpFields); };
    if (name == QLatin1String("delete"))
        return [](Client &c) -> QCoro::Task<> { co_await c.deleteRequest(OpPath); };
    qFatal("unknown operation");
}

/// Records Qt's warnings while it lives (they still reach the test log).
class WarningRecorder
{
public:
    WarningRecorder()
    {
        s_recorded = &m_recorded;
        m_previous = qInstallMessageHandler(&WarningRecorder::handle);
        s_previous = m_previous;
    }
    ~WarningRecorder()
    {
        qInstallMessageHandler(m_previous);
        s_recorded = nullptr;
    }
    WarningRecorder(const WarningRecorder &) = delete;
    WarningRecorder &operator=(const WarningRecorder &) = delete;

    [[nodiscard]] QStringList recorded() const { return m_recorded; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg && s_recorded)
            s_recorded->append(message);
        if (s_previous)
            s_previous(type, context, message);
    }

    QStringList m_recorded;
    QtMessageHandler m_previous = nullptr;
    static inline QStringList *s_recorded = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

const QStringList AllOperations = {
    QStringLiteral("getText"),   QStringLiteral("getData"),  QStringLiteral("postJSON"),      QStringLiteral("putJSON"),
    QStringLiteral("patchJSON"), QStringLiteral("postForm"), QStringLiteral("postMultipart"), QStringLiteral("delete")};

} // namespace apiclient_fixture

using namespace apiclient_fixture;

/// The scripted TLS server and a client of it, made afresh by each test class's init().
class ApiClientFixture : public QObject
{
protected:
    std::unique_ptr<TlsTestServer> server;
    std::unique_ptr<APIClient> client;

    QString origin() const { return server->baseUrl().toString(); }

    /// How many requests the server had seen before a probe read it answers next. Whatever a call was still to
    /// send (a followed redirect, a retry, Qt's own resend) goes out before the probe, which is sent only once
    /// the call has ended; -1 when something else came after the probe.
    int requestsBeforeProbe()
    {
        server->enqueue(Reply::text("probe"));
        runTask(client->getText(QStringLiteral("/admin/probe")), 5000);
        if (server->lastRequest().path() != QByteArray("/admin/probe"))
            return -1;
        return server->requestCount() - 1;
    }

    /// A client that has a CSRF token without asking the server for it.
    void giveToken(const QString &token = QStringLiteral("tok"))
    {
        client->restoreCookies({{QStringLiteral("csrf_token"), token, std::nullopt}});
    }

    void makeServerAndClient()
    {
        server = std::make_unique<TlsTestServer>();
        QVERIFY2(server->isReady(), qPrintable(server->errorText()));
        client = std::make_unique<APIClient>(testSettings(*server));
    }

    void dropServerAndClient()
    {
        client.reset();
        server.reset();
    }
};
