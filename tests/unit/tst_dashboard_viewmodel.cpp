#include "APIClient.h"
#include "DashboardViewModel.h"
#include "Notifications.h"
#include "RunTask.h"
#include "TlsTestServer.h"
#include "tst_dashboard_replies.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Replies = QMap<QByteArray, Reply>;
Q_DECLARE_METATYPE(Reply)
Q_DECLARE_METATYPE(Replies)

namespace {

const QByteArray statsPath = DashboardViewModel::StatsPath;
const QByteArray subscriptionPath = DashboardViewModel::SubscriptionPath;
const QByteArray countsPath = DashboardViewModel::CountsPath;
const QByteArray unreadPath = DashboardViewModel::UnreadPath;
const QByteArray profilePath = DashboardViewModel::ProfilePath;

/// Every published property of the model in one line.
QString state(const DashboardViewModel &m)
{
    return QStringLiteral(
               "stats %1/%2 | sub %3 %4 %5 | counts %6 | unread %7 | super %8 | loading %9 | error '%10' | once %11")
        .arg(m.stats().totalCards)
        .arg(m.stats().todayAccess)
        .arg(m.subscription().plan)
        .arg(m.subscription().daysLeft)
        .arg(m.subscription().expiresAt)
        .arg(m.counts().all)
        .arg(m.unreadFeedback())
        .arg(m.isSuperadmin())
        .arg(m.isLoading())
        .arg(m.errorMessage())
        .arg(m.hasLoadedOnce());
}

} // namespace

/// The dashboard's load against the scripted server: five reads together, published together, the role rule,
/// and a failure that aborts the rest and keeps the last figures.
class TestDashboardViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<TlsTestServer> m_server;
    std::unique_ptr<APIClient> m_client;
    QMap<QByteArray, Reply> m_replies;

    int requestsFor(const QByteArray &path) const { return int(m_server->requestsTo(path).size()); }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<TlsTestServer>();
        QVERIFY2(m_server->isReady(), qPrintable(m_server->errorText()));
        m_replies = dashboardReplies(1);
        m_server->setHandler([this](const RecordedRequest &request) {
            return m_replies.value(request.path(), Reply::json(R"({"msg": "unscripted"})", 500));
        });
        m_client = std::make_unique<APIClient>(testSettings(*m_server));
        m_client->setTimeouts(std::chrono::milliseconds(8000), std::chrono::milliseconds(8000));
        APIClient::setShared(m_client.get());
    }

    void cleanup()
    {
        APIClient::setShared(nullptr);
        m_client.reset();
        m_server.reset();
    }

    void startsWithTheInitialValues()
    {
        DashboardViewModel model;
        QCOMPARE(
            state(model),
            QStringLiteral("stats 0/0 | sub - 0  | counts 0 | unread 0 | super 0 | loading 0 | error '' | once 0"));
        QCOMPARE(model.subscription(), SubscriptionStatus::unknown());
    }

    // The five GETs leave before any reply comes back, and the figures land in one step.
    void fiveReadsInFlightTogetherPublishedTogether()
    {
        // No reply leaves before 3 s: all five requests arriving sooner proves they were in flight together.
        for (Reply &reply : m_replies)
            reply.after(3000);
        DashboardViewModel model;
        QStringList seen;
        const auto snapshot = [&] { seen.append(state(model)); };
        for (auto signal : {&DashboardViewModel::statsChanged, &DashboardViewModel::subscriptionChanged,
                            &DashboardViewModel::countsChanged, &DashboardViewModel::unreadFeedbackChanged,
                            &DashboardViewModel::isSuperadminChanged})
            connect(&model, signal, this, snapshot);
        connect(&model, &LoadableViewModel::hasLoadedOnceChanged, this, snapshot);
        connect(&model, &LoadableViewModel::isLoadingChanged, this, snapshot);

        QCoro::Task<> load = model.load();
        QVERIFY2(m_server->waitForRequests(5, 2500), "the reads waited for each other");
        QVERIFY(model.isLoading());
        runTask(std::move(load));

        QCOMPARE(m_server->requestCount(), 5);
        QSet<QByteArray> targets;
        for (const RecordedRequest &r : m_server->requests()) {
            QCOMPARE(r.method, QByteArray("GET"));
            targets.insert(r.target);
        }
        QCOMPARE(targets, (QSet<QByteArray>{statsPath, subscriptionPath, countsPath, unreadPath, profilePath}));

        const QString done = state(model);
        QCOMPARE(done, QStringLiteral("stats 11/61 | sub yearly 1 2027-01-01 00:00:00 | counts 1 | unread 1 | super 0 "
                                      "| loading 0 | error '' | once 1"));
        QCOMPARE(model.counts().banned, 4);
        // Past the "loading" NOTIFY that starts it, every NOTIFY sees the final values only.
        QCOMPARE(
            seen.first(),
            QStringLiteral("stats 0/0 | sub - 0  | counts 0 | unread 0 | super 0 | loading 1 | error '' | once 0"));
        for (const QString &s : seen.mid(1))
            QCOMPARE(s, done);
    }

    void aSecondLoadWhileOneRunsDoesNothing()
    {
        for (Reply &reply : m_replies)
            reply.after(200);
        DashboardViewModel model;
        QSignalSpy loading(&model, &LoadableViewModel::isLoadingChanged);
        QCoro::Task<> first = model.load();
        runTask(model.load(), 100); // returns at once
        runTask(model.load(), 100);
        runTask(std::move(first));
        QCOMPARE(m_server->requestCount(), 5);
        QCOMPARE(loading.count(), 2);

        runTask(model.load());
        QCOMPARE(m_server->requestCount(), 10);
    }

    void roleRule_data()
    {
        QTest::addColumn<Reply>("profile");
        QTest::addColumn<bool>("superadmin");
        // clang-format off
        QTest::newRow("superadmin") << Reply::json(R"({"role": "superadmin"})") << true;
        QTest::newRow("another role") << Reply::json(R"({"role": "vendor"})") << false;
        QTest::newRow("letter case") << Reply::json(R"({"role": "SuperAdmin"})") << false;
        QTest::newRow("padded") << Reply::json(R"({"role": "superadmin "})") << false;
        QTest::newRow("numeric role") << Reply::json(R"({"role": 1})") << false;
        QTest::newRow("no role") << Reply::json(R"({"username": "superadmin"})") << false;
        QTest::newRow("nested role") << Reply::json(R"({"data": {"role": "superadmin"}})") << false;
        QTest::newRow("array") << Reply::json(R"([{"role": "superadmin"}])") << false;
        QTest::newRow("html page") << Reply::html("<html><body>superadmin</body></html>") << false;
        QTest::newRow("broken json") << Reply::json(R"({"role": "superadmin")") << false;
        QTest::newRow("404") << Reply::json(R"({"msg": "无此接口"})", 404) << false;
        QTest::newRow("401") << Reply::empty(401) << false;
        QTest::newRow("sign-in redirect") << Reply::redirect("/admin/login?next=%2Fapi%2Fdesktop%2Fme") << false;
        QTest::newRow("dropped") << Reply::drop() << false;
        // clang-format on
    }

    // The profile decides the flag and nothing else: whatever goes wrong with it, the load succeeds silently.
    void roleRule()
    {
        QFETCH(Reply, profile);
        QFETCH(bool, superadmin);
        DashboardViewModel model;
        m_replies = dashboardReplies(1, "superadmin");
        runTask(model.load());
        QVERIFY(model.isSuperadmin());

        m_replies = dashboardReplies(2);
        m_replies.insert(profilePath, profile);
        QSignalSpy expired(&Notifications::instance(), &Notifications::sessionExpired);
        runTask(model.load());
        QCOMPARE(model.isSuperadmin(), superadmin);
        QCOMPARE(model.stats().totalCards, 12);
        QCOMPARE(model.errorMessage(), QString());
        QCOMPARE(expired.count(), 0);
    }

    void failureReportsTheFirstInTurn_data()
    {
        QTest::addColumn<Replies>("failures");
        QTest::addColumn<QString>("error");

        // The subscription fails first in time; the statistics, taken first, fail later and are reported.
        // clang-format off
        QTest::newRow("statistics and subscription")
            << Replies{{statsPath, Reply::json(R"({"msg": "统计出错"})", 500).after(300)},
                                       {subscriptionPath, Reply::json(R"({"msg": "订阅出错"})", 500)}}
            << QStringLiteral("统计出错");
        QTest::newRow("only unread feedback")
            << Replies{{unreadPath, Reply::json(R"({"msg": ""})", 503)}}
            << QStringLiteral("请求失败 (HTTP 503)");
        QTest::newRow("a page for the counts")
            << Replies{{countsPath, Reply::html("<html><body>维护中</body></html>")}}
            << QStringLiteral("/admin/card/status_counts 返回的是网页而不是数据，服务端可能还没更新");
        QTest::newRow("an array for the subscription")
            << Replies{{subscriptionPath, Reply::json("[1, 2]")}}
            << QString();
        // The requests after the failure hang: they are aborted, and their abort is not what is reported.
        QTest::newRow("later requests still in flight")
            << Replies{{subscriptionPath, Reply::json(R"({"msg": "订阅出错"})", 500).after(100)},
                                       {countsPath, Reply::hang()},
                                       {unreadPath, Reply::hang()},
                                       {profilePath, Reply::hang()}}
            << QStringLiteral("订阅出错");
        // clang-format on
    }

    // A failed load keeps every figure of the last good one and reports one error: the first in turn.
    void failureReportsTheFirstInTurn()
    {
        QFETCH(Replies, failures);
        QFETCH(QString, error);
        DashboardViewModel model;
        m_replies = dashboardReplies(1, "superadmin");
        runTask(model.load());
        const QString before = state(model);

        m_replies = dashboardReplies(2);
        for (auto it = failures.cbegin(); it != failures.cend(); ++it)
            m_replies.insert(it.key(), it.value());
        QSignalSpy figures(&model, &DashboardViewModel::statsChanged);
        // Hung requests would hold the load for the client's 25 s time-out: ending well before proves the abort.
        runTask(model.load(), 15000);

        QCOMPARE(figures.count(), 0);
        QCOMPARE(model.isLoading(), false);
        QVERIFY(model.hasLoadedOnce());
        if (error.isEmpty())
            QVERIFY2(model.errorMessage().startsWith(QStringLiteral("数据解析失败：")),
                     qPrintable(model.errorMessage()));
        else
            QCOMPARE(model.errorMessage(), error);
        QString kept = before;
        kept.replace(QStringLiteral("error ''"), QStringLiteral("error '%1'").arg(model.errorMessage()));
        QCOMPARE(state(model), kept);

        // The next good load clears the error and shows the new figures.
        m_replies = dashboardReplies(3);
        runTask(model.load());
        QCOMPARE(model.errorMessage(), QString());
        QCOMPARE(model.stats().totalCards, 13);
        QVERIFY(!model.isSuperadmin());
    }

    void firstLoadFailsThenSucceeds()
    {
        DashboardViewModel model;
        m_replies.insert(statsPath, Reply::json(R"({"msg": "统计出错"})", 500));
        runTask(model.load());
        QCOMPARE(state(model),
                 QStringLiteral(
                     "stats 0/0 | sub - 0  | counts 0 | unread 0 | super 0 | loading 0 | error '统计出错' | once 0"));

        m_replies = dashboardReplies(4);
        runTask(model.load());
        QCOMPARE(model.errorMessage(), QString());
        QVERIFY(model.hasLoadedOnce());
        QCOMPARE(model.unreadFeedback(), 4);
    }

    // Several required reads report the lost sign-in: one notification, the error text untouched.
    void lostSignInIsReportedOnce()
    {
        DashboardViewModel model;
        m_replies.insert(statsPath, Reply::json(R"({"msg": "统计出错"})", 500));
        runTask(model.load());
        QCOMPARE(model.errorMessage(), QStringLiteral("统计出错"));

        m_replies = dashboardReplies(2);
        m_replies.insert(statsPath, Reply::empty(401));
        m_replies.insert(countsPath, Reply::redirect("/admin/login?next=%2Fadmin%2Fcard%2Fstatus_counts"));
        QSignalSpy expired(&Notifications::instance(), &Notifications::sessionExpired);
        runTask(model.load());
        QCOMPARE(expired.count(), 1);
        QCOMPARE(model.errorMessage(), QStringLiteral("统计出错"));
        QVERIFY(!model.isLoading());
        QVERIFY(!model.hasLoadedOnce());
    }

    // Out of view while its first load hangs: the load ends at once and silently, and the next showing loads.
    void goingOutOfViewAbandonsTheFirstLoad()
    {
        for (Reply &reply : m_replies)
            reply = Reply::hang();
        DashboardViewModel model;
        QSignalSpy errors(&model, &LoadableViewModel::errorMessageChanged);
        QSignalSpy refreshFailed(&Notifications::instance(), &Notifications::refreshFailed);
        model.tabBecameCurrent();
        QVERIFY(m_server->waitForRequests(5));
        QVERIFY(model.isLoading());
        model.tabLeft();
        QTRY_VERIFY(!model.isLoading());
        QCOMPARE(
            state(model),
            QStringLiteral("stats 0/0 | sub - 0  | counts 0 | unread 0 | super 0 | loading 0 | error '' | once 0"));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(refreshFailed.count(), 0);

        m_replies = dashboardReplies(2);
        model.tabBecameCurrent();
        QVERIFY(model.isLoading());
        QTRY_VERIFY(model.hasLoadedOnce());
        QCOMPARE(model.unreadFeedback(), 2);
        QCOMPARE(m_server->requestCount(), 10);
        // Loaded: showing it again loads nothing, hiding it abandons nothing.
        model.tabBecameCurrent();
        QVERIFY(!model.isLoading());
        model.tabLeft();
        QCOMPARE(m_server->requestCount(), 10);
    }

    // Only the load the appearance started is abandoned: a retry or a refresh runs on out of view.
    void goingOutOfViewKeepsOtherLoads()
    {
        for (Reply &reply : m_replies)
            reply.after(300);
        DashboardViewModel model;
        QCoro::Task<> retry = model.load();
        model.tabBecameCurrent(); // a load runs: the appearance starts none
        model.tabLeft();
        QVERIFY(model.isLoading());
        runTask(std::move(retry));
        QVERIFY(model.hasLoadedOnce());
        QCOMPARE(model.errorMessage(), QString());
        QCOMPARE(m_server->requestCount(), 5);
    }

    // The screen goes while its reads hang: they are aborted, nothing is published, nothing crashes.
    void destroyedMidLoad()
    {
        for (Reply &reply : m_replies)
            reply = Reply::hang();
        auto *model = new DashboardViewModel;
        QPointer<DashboardViewModel> watched = model;
        QSignalSpy expired(&Notifications::instance(), &Notifications::sessionExpired);
        QCoro::Task<> load = model->load();
        QVERIFY(m_server->waitForRequests(5));
        delete model;
        runTask(std::move(load), 2000);
        QVERIFY(!watched);
        QCOMPARE(expired.count(), 0);
    }
};

QTEST_MAIN(TestDashboardViewModel)
#include "tst_dashboard_viewmodel.moc"
