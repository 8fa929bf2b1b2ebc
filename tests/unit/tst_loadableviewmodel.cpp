#include "APIClient.h"
#include "LoadableViewModel.h"
#include "Notifications.h"
#include "RunTask.h"
#include "AppError.h"
#include "TlsTestServer.h"

#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(LoadableViewModel::LoadMode)
Q_DECLARE_METATYPE(Reply)

namespace {

struct Named {
    QString name;
    static Named fromJson(const QJsonValue &value)
    {
        const QJsonValue name = value.toObject().value(QLatin1String("name"));
        if (!name.isString())
            throw DecodingError(QStringLiteral("缺少 name"));
        return Named{name.toString()};
    }
};

int publishesAfterDeath = 0;

} // namespace

/// A screen model with two required requests, "/a" and "/b", started together and published together.
class ProbeModel : public LoadableViewModel
{
    Q_OBJECT
public:
    explicit ProbeModel(LoadMode mode = LoadMode::Join) : LoadableViewModel(nullptr, mode) {}
    ~ProbeModel() override { m_destroyed = true; }

    /// What hasContent() says once loaded.
    bool content = true;
    /// The failures a superseding model reported (its own reporter).
    QStringList reported;
    void reportFailures()
    {
        setFailureReporter([this](std::exception_ptr error) { reported.append(describeError(error)); });
    }
    using LoadableViewModel::abandonLoad;
    using LoadableViewModel::contentMayHaveChanged;

    QString a;
    QString b;
    int publishes = 0;
    /// Cancels the running load's requests from outside, the load itself left current.
    void cancelRequests() const { loadRequests().scope().cancel(); }
    /// Every property as seen at each NOTIFY.
    QStringList seen;

    void watch()
    {
        const auto snapshot = [this] {
            seen.append(
                QStringLiteral("%1|%2|%3|%4|%5").arg(a, b).arg(isLoading()).arg(errorMessage()).arg(hasLoadedOnce()));
        };
        connect(this, &LoadableViewModel::isLoadingChanged, this, snapshot);
        connect(this, &LoadableViewModel::errorMessageChanged, this, snapshot);
        connect(this, &LoadableViewModel::hasLoadedOnceChanged, this, snapshot);
        connect(this, &ProbeModel::dataChanged, this, snapshot);
    }

    QString state() const
    {
        return QStringLiteral("%1|%2|%3|%4|%5").arg(a, b).arg(isLoading()).arg(errorMessage()).arg(hasLoadedOnce());
    }

    using LoadableViewModel::lifetime;

Q_SIGNALS:
    void dataChanged();

protected:
    [[nodiscard]] bool hasContent() const override { return content; }

    QCoro::Task<Publish> fetch() override
    {
        const ScopedClient api = loadRequests();
        QCoro::Task<Named> first = api.getJSON<Named>(QStringLiteral("/a"));
        QCoro::Task<Named> second = api.getJSON<Named>(QStringLiteral("/b"));
        auto [firstReply, secondReply] = co_await api.all(std::move(first), std::move(second));
        co_return [this, first = std::move(firstReply), second = std::move(secondReply)] {
            if (m_destroyed)
                ++publishesAfterDeath;
            a = first.name;
            b = second.name;
            ++publishes;
            Q_EMIT dataChanged();
        };
    }

private:
    bool m_destroyed = false;
};

/// A screen model whose second read, "/b", is sent only once the first, "/a", has answered, through the client
/// bound to its load.
class ChainModel : public LoadableViewModel
{
    Q_OBJECT
public:
    explicit ChainModel(LoadMode mode) : LoadableViewModel(nullptr, mode) {}
    ~ChainModel() override { m_destroyed = true; }

    using LoadableViewModel::abandonLoad;
    QString shown;

protected:
    QCoro::Task<Publish> fetch() override
    {
        const ScopedClient api = loadRequests();
        const Named first = co_await api.getJSON<Named>(QStringLiteral("/a"));
        const Named second = co_await api.getJSON<Named>(QStringLiteral("/b"));
        co_return [this, text = first.name + u'|' + second.name] {
            if (m_destroyed)
                ++publishesAfterDeath;
            shown = text;
        };
    }

private:
    bool m_destroyed = false;
};

/// The shared load cycle of the screen models against the scripted server.
class TestLoadableViewModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TlsTestServer> m_server;
    std::unique_ptr<APIClient> m_client;
    /// What the server answers: per path, a name or an HTTP status; and a delay for every reply.
    QMap<QByteArray, QByteArray> m_names;
    QMap<QByteArray, Reply> m_failures;
    int m_delayMs = 0;
    /// Replies to the first request of each path come this much later than the others.
    int m_firstExtraMs = 0;
    QMap<QByteArray, int> m_seen;
    /// What the first request of a path, and what the ones after it, answer instead.
    QMap<QByteArray, Reply> m_firstFailures;
    QMap<QByteArray, Reply> m_laterFailures;

    int requestsFor(const QByteArray &path) const { return int(m_server->requestsTo(path).size()); }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<TlsTestServer>();
        QVERIFY2(m_server->isReady(), qPrintable(m_server->errorText()));
        m_names = {{"/a", "a1"}, {"/b", "b1"}};
        m_failures.clear();
        m_firstFailures.clear();
        m_laterFailures.clear();
        m_delayMs = 0;
        m_firstExtraMs = 0;
        m_seen.clear();
        m_server->setHandler([this](const RecordedRequest &request) {
            const bool first = m_seen[request.path()]++ == 0;
            Reply reply = first && m_firstFailures.contains(request.path())    ? m_firstFailures.value(request.path())
                          : !first && m_laterFailures.contains(request.path()) ? m_laterFailures.value(request.path())
                          : m_failures.contains(request.path())
                              ? m_failures.value(request.path())
                              : Reply::json("{\"name\":\"" + m_names.value(request.path()) + "\"}");
            return reply.after(m_delayMs + (first ? m_firstExtraMs : 0));
        });
        m_client = std::make_unique<APIClient>(testSettings(*m_server));
        APIClient::setShared(m_client.get());
    }

    void cleanup()
    {
        m_client.reset();
        m_server.reset();
    }

    void successPublishesEverythingBeforeNotifying()
    {
        ProbeModel model;
        model.watch();
        runTask(model.load());
        QCOMPARE(model.state(), QStringLiteral("a1|b1|0||1"));
        // Every NOTIFY of the finishing load saw the final values only (the first is the load starting).
        QVERIFY(model.seen.size() >= 3);
        QCOMPARE(model.seen.first(), QStringLiteral("||1||0"));
        for (const QString &seen : model.seen.mid(1))
            QCOMPARE(seen, model.state());
    }

    void failureKeepsTheLastData()
    {
        ProbeModel model;
        QSignalSpy refreshFailed(&Notifications::instance(), &Notifications::refreshFailed);
        m_failures.insert("/b", Reply::json("{\"msg\":\"\"}", 500));
        runTask(model.load());
        QCOMPARE(model.state(), QStringLiteral("||0|请求失败 (HTTP 500)|0"));
        // Before the first success the error view says it; no toast.
        QCOMPARE(refreshFailed.size(), 0);

        m_failures.clear();
        runTask(model.load());
        QCOMPARE(model.state(), QStringLiteral("a1|b1|0||1"));

        m_names = {{"/a", "a2"}, {"/b", "b2"}};
        m_failures.insert("/a", Reply::json("{\"msg\":\"坏了\"}", 500));
        model.watch();
        runTask(model.load());
        QCOMPARE(model.state(), QStringLiteral("a1|b1|0|坏了|1"));
        for (const QString &seen : model.seen.mid(1))
            QCOMPARE(seen, model.state());
        // After it, the data stay and the failure is told once, as a toast.
        QCOMPARE(refreshFailed.size(), 1);
        QCOMPARE(refreshFailed.first().first().toString(), QStringLiteral("坏了"));
    }

    void firstFailureInOrderIsReported_data()
    {
        QTest::addColumn<Reply>("second");
        // clang-format off
        QTest::newRow("the second fails before the first") << Reply::json("{\"msg\":\"second\"}", 500);
        // The first failure ends the request still running, whose cancellation is not what is reported.
        QTest::newRow("the second never answers") << Reply::hang();
        // clang-format on
    }

    void firstFailureInOrderIsReported()
    {
        QFETCH(Reply, second);
        ProbeModel model;
        QSignalSpy refreshFailed(&Notifications::instance(), &Notifications::refreshFailed);
        m_failures.insert("/a", Reply::json("{\"msg\":\"first\"}", 500).after(300));
        m_failures.insert("/b", second);
        runTask(model.load(), 3000);
        QCOMPARE(model.state(), QStringLiteral("||0|first|0"));
        QCOMPARE(model.publishes, 0);
        QCOMPARE(refreshFailed.size(), 0);
    }

    void loadWhileLoadingReturnsAtOnce()
    {
        ProbeModel model;
        m_delayMs = 300;
        auto running = model.load();
        QVERIFY(model.isLoading());
        const QString before = model.state();
        auto second = model.load();
        // Done at once, without waiting for the running load or sending anything.
        runTask(std::move(second), 1);
        QCOMPARE(model.state(), before);
        runTask(std::move(running));
        QCOMPARE(requestsFor("/a"), 1);
        QCOMPARE(model.publishes, 1);
    }

    void reloadAfterAChangeIsNotDropped()
    {
        ProbeModel model;
        model.watch();
        QSignalSpy loading(&model, &LoadableViewModel::isLoadingChanged);
        m_delayMs = 300;
        auto running = model.load();
        QVERIFY(m_server->waitForRequests(2));
        // A command changed the data while the load (which already read the old data) runs.
        m_names = {{"/a", "a2"}, {"/b", "b2"}};
        auto first = model.reload();
        auto second = model.reload();
        auto third = model.reload();
        runTask(std::move(first));
        // Resumed only after the follow-up: the screen shows the changed data.
        QCOMPARE(model.state(), QStringLiteral("a2|b2|0||1"));
        runTask(std::move(second));
        runTask(std::move(third));
        runTask(std::move(running));
        QCOMPARE(requestsFor("/a"), 2); // exactly one follow-up for three requests
        QCOMPARE(model.publishes, 2);
        // isLoading stayed true across both runs, and the old data was published on the way.
        QCOMPARE(loading.size(), 2);
        QVERIFY(model.seen.contains(QStringLiteral("a1|b1|1||1")));
        QCOMPARE(model.seen.last(), model.state());
    }

    void reloadWhenIdleRunsOneLoad()
    {
        ProbeModel model;
        runTask(model.reload());
        QCOMPARE(model.publishes, 1);
        QCOMPARE(requestsFor("/a"), 1);
    }

    void reloadRequestedDuringTheFollowUpGetsAnotherOne()
    {
        ProbeModel model;
        m_delayMs = 200;
        auto running = model.load();
        QVERIFY(m_server->waitForRequests(2));
        auto followUp = model.reload();
        QVERIFY(m_server->waitForRequests(4)); // the follow-up is in flight
        m_names = {{"/a", "a3"}, {"/b", "b3"}};
        auto later = model.reload();
        runTask(std::move(later));
        QCOMPARE(model.a, QStringLiteral("a3"));
        QCOMPARE(requestsFor("/a"), 3);
        runTask(std::move(followUp));
        runTask(std::move(running));
        QCOMPARE(model.isLoading(), false);
    }

    void lostSignInIsPostedOnceAndShowsNothing()
    {
        ProbeModel model;
        runTask(model.load());
        QSignalSpy expired(&Notifications::instance(), &Notifications::sessionExpired);
        QSignalSpy refreshFailed(&Notifications::instance(), &Notifications::refreshFailed);

        m_failures.insert("/a", Reply::redirect("/admin/login?next=%2Fadmin%2F"));
        m_failures.insert("/b", Reply::empty(401));
        runTask(model.load());
        QCOMPARE(expired.size(), 1);
        QCOMPARE(refreshFailed.size(), 0);
        QCOMPARE(model.state(), QStringLiteral("a1|b1|0||1"));

        model.handle(std::make_exception_ptr(APIError::http(500, QString())));
        QCOMPARE(model.errorMessage(), QStringLiteral("请求失败 (HTTP 500)"));
        model.handle(std::make_exception_ptr(APIError::notAuthenticated()));
        QCOMPARE(expired.size(), 2);
        QCOMPARE(model.errorMessage(), QStringLiteral("请求失败 (HTTP 500)"));
        // An error without a text of ours shows the library's own description.
        model.handle(std::make_exception_ptr(std::runtime_error("disk full")));
        QCOMPARE(model.errorMessage(), QStringLiteral("disk full"));
    }

    void cancelledLoadChangesNothing_data()
    {
        QTest::addColumn<bool>("loadedBefore");
        // clang-format off
        QTest::newRow("first load") << false;
        QTest::newRow("after a load") << true;
        // clang-format on
    }

    void cancelledLoadChangesNothing()
    {
        QFETCH(bool, loadedBefore);
        ProbeModel model;
        if (loadedBefore)
            runTask(model.load());
        const QString before = model.state();
        QSignalSpy expired(&Notifications::instance(), &Notifications::sessionExpired);
        QSignalSpy refreshFailed(&Notifications::instance(), &Notifications::refreshFailed);
        QSignalSpy errors(&model, &LoadableViewModel::errorMessageChanged);

        m_delayMs = 300;
        auto running = model.load();
        QVERIFY(m_server->waitForRequests(loadedBefore ? 4 : 2));
        model.cancelRequests();
        runTask(std::move(running), 2000);
        QCOMPARE(model.state(), before);
        QCOMPARE(errors.size(), 0);
        QCOMPARE(expired.size(), 0);
        QCOMPARE(refreshFailed.size(), 0);

        model.handle(std::make_exception_ptr(APIError::cancelled()));
        QCOMPARE(model.errorMessage(), QString());
        QCOMPARE(expired.size(), 0);
    }

    void contentState_data()
    {
        QTest::addColumn<bool>("loadedBefore");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("content");
        QTest::addColumn<int>("expected");

        using S = LoadableViewModel::ContentState;
        // clang-format off
        QTest::newRow("first load running") << false << false << true << true << int(S::Loading);
        QTest::newRow("first load failed") << false << true << false << true << int(S::Error);
        QTest::newRow("first load failed, nothing to list") << false << true << false << false << int(S::Error);
        QTest::newRow("retry after a failed first load") << false << true << true << true << int(S::Loading);
        QTest::newRow("loaded") << false << false << false << true << int(S::Content);
        QTest::newRow("loaded, nothing to list") << false << false << false << false << int(S::Empty);
        QTest::newRow("refresh running keeps the data") << true << false << true << true << int(S::Content);
        QTest::newRow("refresh running, nothing to list") << true << false << true << false << int(S::Empty);
        QTest::newRow("refresh failed keeps the data") << true << true << false << true << int(S::Content);
        // clang-format on
    }

    void contentState()
    {
        QFETCH(bool, loadedBefore);
        QFETCH(bool, fails);
        QFETCH(bool, running);
        QFETCH(bool, content);
        QFETCH(int, expected);

        ProbeModel model;
        model.content = content;
        QStringList atNotify;
        connect(&model, &LoadableViewModel::contentStateChanged, &model,
                [&] { atNotify.append(model.state() + u'|' + QString::number(model.contentState())); });
        if (loadedBefore)
            runTask(model.load());
        if (fails)
            m_failures.insert("/a", Reply::json("{\"msg\":\"坏了\"}", 500));
        if (fails && running && !loadedBefore) {
            runTask(model.load()); // the failed first load, then its retry below
            QCOMPARE(model.contentState(), LoadableViewModel::Error);
            m_failures.clear();
        }
        m_delayMs = running ? 300 : 0;
        auto load = model.load();
        if (!running)
            runTask(std::move(load));
        QCOMPARE(int(model.contentState()), expected);
        // The state was told each time it changed, with the facts it follows already in place.
        if (!atNotify.isEmpty())
            QVERIFY2(atNotify.last().endsWith(u'|' + QString::number(expected)), qPrintable(atNotify.join(u' ')));
        if (running)
            runTask(std::move(load)); // NOLINT(bugprone-use-after-move): the first run was for a load not running
    }

    void contentMayHaveChangedTellsAChangeOnce()
    {
        ProbeModel model;
        runTask(model.load());
        QSignalSpy changed(&model, &LoadableViewModel::contentStateChanged);
        model.content = false; // a search left nothing to show
        model.contentMayHaveChanged();
        model.contentMayHaveChanged();
        QCOMPARE(model.contentState(), LoadableViewModel::Empty);
        QCOMPARE(changed.size(), 1);
    }

    void loadIfNeeded_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("starts");
        // clang-format off
        QTest::newRow("nothing loaded yet") << QString() << true;
        QTest::newRow("first load failed") << QStringLiteral("failed") << true;
        QTest::newRow("a load runs") << QStringLiteral("running") << false;
        QTest::newRow("loaded once") << QStringLiteral("loaded") << false;
        QTest::newRow("loaded once, refresh failed") << QStringLiteral("loaded, failed") << false;
        // clang-format on
    }

    void loadIfNeeded()
    {
        QFETCH(QString, before);
        QFETCH(bool, starts);

        ProbeModel model;
        std::optional<QCoro::Task<>> running;
        if (before.startsWith(u"loaded"))
            runTask(model.load());
        if (before.endsWith(u"failed")) {
            m_failures.insert("/a", Reply::json("{\"msg\":\"坏了\"}", 500));
            runTask(model.load());
            m_failures.clear();
        }
        if (before == u"running") {
            m_delayMs = 300;
            running.emplace(model.load());
            QVERIFY(m_server->waitForRequests(2));
        }
        const int sent = requestsFor("/a");
        QCOMPARE(model.loadIfNeeded(), starts);
        // Before any event runs: the reply may already be in by the time the server has counted the request.
        QCOMPARE(model.isLoading(), starts || before == u"running");
        QTRY_COMPARE(requestsFor("/a"), sent + (starts ? 1 : 0));
        if (starts) {
            QTRY_VERIFY(!model.isLoading());
            QVERIFY(model.hasLoadedOnce());
        }
        if (running)
            runTask(std::move(*running));
        QCOMPARE(requestsFor("/a"), sent + (starts ? 1 : 0));
    }

    void supersedingLoads_data()
    {
        QTest::addColumn<QString>("older");
        QTest::addColumn<QString>("newer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("reported");

        // The older load's replies come late; the newer one answers at once.
        // clang-format off
        QTest::newRow("the newer load wins") << "succeeds" << "succeeds" << "a2|b2|0||1" << QStringList();
        QTest::newRow("a superseded failure stays silent") << "fails" << "succeeds" << "a2|b2|0||1" << QStringList();
        QTest::newRow("only the newer failure is reported")
            << "fails" << "fails" << "||0||0" << QStringList{QStringLiteral("新的坏了")};
        QTest::newRow("abandoned: nothing shown, nothing reported") << "succeeds" << "abandon" << "||0||0" << QStringList();
        QTest::newRow("reload supersedes too") << "succeeds" << "reload" << "a2|b2|0||1" << QStringList();
        // clang-format on
    }

    void supersedingLoads()
    {
        QFETCH(QString, older);
        QFETCH(QString, newer);
        QFETCH(QString, shown);
        QFETCH(QStringList, reported);

        ProbeModel model(LoadableViewModel::LoadMode::Supersede);
        model.reportFailures();
        QSignalSpy loading(&model, &LoadableViewModel::isLoadingChanged);
        QSignalSpy refreshFailed(&Notifications::instance(), &Notifications::refreshFailed);
        m_firstExtraMs = 2000;
        if (older == u"fails")
            m_firstFailures.insert("/a", Reply::json("{\"msg\":\"旧的坏了\"}", 500));
        if (newer == u"fails")
            m_laterFailures.insert("/a", Reply::json("{\"msg\":\"新的坏了\"}", 500));
        auto first = model.load();
        QVERIFY(m_server->waitForRequests(2));
        m_names = {{"/a", "a2"}, {"/b", "b2"}};

        std::optional<QCoro::Task<>> second;
        if (newer == u"abandon")
            model.abandonLoad();
        else
            second.emplace(newer == u"reload" ? model.reload() : model.load());
        // The older load ends at once, silently, without waiting for its late replies.
        runTask(std::move(first), 500);
        QCOMPARE(model.publishes, 0);
        QCOMPARE(model.isLoading(), bool(second));
        if (second)
            runTask(std::move(*second));

        QCOMPARE(model.state(), shown);
        QCOMPARE(model.publishes, shown.startsWith(u"a2") ? 1 : 0);
        QCOMPARE(model.reported, reported);
        QCOMPARE(refreshFailed.size(), 0);
        // isLoading went up once and down once: the superseded load never cleared it for its successor.
        QCOMPARE(loading.size(), 2);
        QCoreApplication::processEvents(); // whatever was still queued for the superseded load
        QCOMPARE(model.publishes, shown.startsWith(u"a2") ? 1 : 0);
    }

    void supersedingModelDestroyedMidLoad()
    {
        publishesAfterDeath = 0;
        m_delayMs = 200;
        auto *model = new ProbeModel(LoadableViewModel::LoadMode::Supersede);
        model->reportFailures();
        auto running = model->load();
        QVERIFY(m_server->waitForRequests(2));
        delete model; // cancels its requests: the load ends before this returns
        runTask(std::move(running), 100);
        QCOMPARE(publishesAfterDeath, 0);
    }

    void requestAfterTheFirstAwaitBelongsToTheLoad_data()
    {
        QTest::addColumn<LoadableViewModel::LoadMode>("mode");
        QTest::addColumn<QString>("end");
        // clang-format off
        QTest::newRow("joining model destroyed") << LoadableViewModel::LoadMode::Join << "destroy";
        QTest::newRow("joining load abandoned") << LoadableViewModel::LoadMode::Join << "abandon";
        QTest::newRow("superseding model destroyed") << LoadableViewModel::LoadMode::Supersede << "destroy";
        QTest::newRow("superseding load abandoned") << LoadableViewModel::LoadMode::Supersede << "abandon";
        QTest::newRow("superseded by the next load") << LoadableViewModel::LoadMode::Supersede << "supersede";
        // clang-format on
    }

    // The second read starts after a co_await: it still ends with its load, at once and silently.
    void requestAfterTheFirstAwaitBelongsToTheLoad()
    {
        QFETCH(LoadableViewModel::LoadMode, mode);
        QFETCH(QString, end);
        publishesAfterDeath = 0;
        m_firstFailures.insert("/b", Reply::hang());
        auto model = std::make_unique<ChainModel>(mode);
        QSignalSpy errors(model.get(), &LoadableViewModel::errorMessageChanged);
        auto running = model->load();
        QVERIFY(m_server->waitForRequests(2)); // "/a" answered, "/b" hangs

        std::optional<QCoro::Task<>> next;
        if (end == u"destroy")
            model.reset();
        else if (end == u"abandon")
            model->abandonLoad();
        else
            next.emplace(model->load());
        runTask(std::move(running), 1000); // not waiting for "/b"
        QCOMPARE(publishesAfterDeath, 0);
        if (!model)
            return;
        if (next)
            runTask(std::move(*next));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(model->shown, next ? QStringLiteral("a1|b1") : QString());
        QCOMPARE(model->hasLoadedOnce(), bool(next));
        QVERIFY(!model->isLoading());

        // An abandoned load leaves the next one free to load.
        if (!next)
            runTask(model->load());
        QCOMPARE(model->shown, QStringLiteral("a1|b1"));
    }

    void destroyedWhileItsRequestIsInFlight()
    {
        publishesAfterDeath = 0;
        m_delayMs = 200;
        auto *model = new ProbeModel();
        const LifetimeToken alive = model->lifetime();
        auto running = model->load();
        QVERIFY(m_server->waitForRequests(2));
        auto waiting = model->reload();
        delete model;
        QVERIFY(!alive);
        // Both the load and the caller waiting for its follow-up end quietly once the replies arrive.
        runTask(std::move(running));
        runTask(std::move(waiting));
        // A probe read answered after the same delay: a follow-up the dead model started, and any publish queued
        // for it, come before its answer.
        runTask(m_client->getData(QStringLiteral("/probe")));
        QCOMPARE(m_server->lastRequest().path(), QByteArray("/probe"));
        QCOMPARE(publishesAfterDeath, 0);
        QCOMPARE(requestsFor("/a"), 1); // no follow-up for a model that is gone
    }
};

QTEST_GUILESS_MAIN(TestLoadableViewModel)
#include "tst_loadableviewmodel.moc"
