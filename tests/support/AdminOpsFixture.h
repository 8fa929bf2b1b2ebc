#pragma once

#include "APIClient.h"
#include "CookieStore.h"
#include "Notifications.h"
#include "RowListModel.h"
#include "Pasteboard.h"
#include "TlsTestServer.h"
#include "ToastCenter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkCookie>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

/// The operations center's reads and writes, as the fixture's keys ("METHOD path").
inline const QByteArray kMe = "GET /api/desktop/me";
inline const QByteArray kSubs = "GET /api/desktop/sub-accounts";
inline const QByteArray kSoftware = "GET /api/desktop/software";
inline const QByteArray kLogs = "GET /api/desktop/verification-logs";
inline const QByteArray kUsers = "GET /api/desktop/users";
inline const QByteArray kOrders = "GET /api/desktop/orders/list";
inline const QByteArray kCommand = "POST /api/desktop/orders/command";
inline const QByteArray kCodes = "GET /api/desktop/redemption/list";
inline const QByteArray kGenerate = "POST /api/desktop/redemption/generate";
inline const QByteArray kMonitor = "GET /api/desktop/monitor";
inline const QByteArray kBlacklist = "GET /api/desktop/device-blacklist";

/// A scripted back end for one operations-center test: per path a reply (or a queue of them), the shared
/// client pointed at it, every toast shown and every text copied.
class AdminOpsFixture
{
public:
    AdminOpsFixture()
    {
        server = std::make_unique<TlsTestServer>();
        server->setHandler([this](const RecordedRequest &request) {
            const QByteArray key = request.method + ' ' + request.path();
            if (auto queued = queues.find(key); queued != queues.end() && !queued->isEmpty())
                return queued->takeFirst();
            if (auto it = replies.find(key); it != replies.end())
                return *it;
            if (request.method != "GET")
                return Reply::json("{\"msg\":\"ok\"}");
            return Reply::json("{}", 404);
        });
        client = std::make_unique<APIClient>(testSettings(*server));
        APIClient::setShared(client.get());
        ToastCenter::setShared(&toast);
        toast.setHideDelay(600000);
        QObject::connect(&toast, &ToastCenter::itemChanged, &toast, [this] {
            if (toast.isShown())
                toasts.append((toast.style() == ToastStyle::Error ? QStringLiteral("E:") : QStringLiteral("S:"))
                              + toast.text());
        });
        // Writes carry a CSRF token: give the client one as a cookie.
        QNetworkCookie csrf("csrf_token", "t0k3n");
        csrf.setDomain(server->baseUrl().host());
        csrf.setPath(QStringLiteral("/"));
        client->cookieStore()->insertCookie(csrf);
        Pasteboard::setWriter([this](const QString &text) { copied.append(text); });
    }

    ~AdminOpsFixture()
    {
        Pasteboard::setWriter({});
        APIClient::setShared(nullptr);
        client.reset();
        server.reset();
    }

    void json(const QByteArray &methodPath, const QByteArray &body, int status = 200)
    {
        replies.insert(methodPath, Reply::json(body, status));
    }
    void queue(const QByteArray &methodPath, const Reply &reply) { queues[methodPath].append(reply); }

    /// A section, started; every list of it is checked by a model tester throughout.
    template<typename Section> std::unique_ptr<Section> started()
    {
        auto s = std::make_unique<Section>();
        for (RowListModel *rows : s->template findChildren<RowListModel *>(Qt::FindDirectChildrenOnly))
            new QAbstractItemModelTester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest, rows);
        s->start();
        return s;
    }

    /// The requests of one method and path, in order.
    [[nodiscard]] QList<RecordedRequest> sent(const QByteArray &methodPath) const
    {
        const qsizetype space = methodPath.indexOf(' ');
        return server->requestsTo(methodPath.left(space), methodPath.mid(space + 1));
    }

    /// A request's query items, decoded.
    [[nodiscard]] static QMap<QString, QString> query(const RecordedRequest &r)
    {
        QMap<QString, QString> map;
        const QUrlQuery q(QString::fromLatin1(r.query()));
        for (const auto &[name, value] : q.queryItems(QUrl::FullyDecoded))
            map.insert(name, value);
        return map;
    }

    [[nodiscard]] static QJsonObject body(const RecordedRequest &r) { return QJsonDocument::fromJson(r.body).object(); }

    std::unique_ptr<TlsTestServer> server;
    std::unique_ptr<APIClient> client;
    ToastCenter toast;
    QStringList toasts;
    QStringList copied;
    QMap<QByteArray, Reply> replies;
    QMap<QByteArray, QList<Reply>> queues;
};

/// The base of an operations-center test class: a fresh fixture `f` for each test function.
class AdminOpsTest : public QObject
{
    Q_OBJECT

protected:
    std::unique_ptr<AdminOpsFixture> f;

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<AdminOpsFixture>();
        QVERIFY2(f->server->isReady(), qPrintable(f->server->errorText()));
    }

    void cleanup() { f.reset(); }
};
