/*
 * Starts one development back end for the whole test class and runs the complete application
 * against it, window included, to check what the dashboard shows and what its model holds. Each
 * test builds its own SignedInRun, makes chosen back-end paths fail or wait, clicks items found by
 * object name, and polls until the model and the screen agree. Because the back end outlives each
 * test, failures set there are cleared in cleanup(), and card totals are compared with values read
 * earlier in the same test. LoadCount separates one finished load from the next, so figures are
 * not read before a refresh has ended.
 */
#include "APIClient.h"
#include "DashboardViewModel.h"
#include "DevBackend.h"
#include "DeviceIdentity.h"
#include "QuickFind.h"
#include "RunTask.h"
#include "SessionStore.h"
#include "ToastCenter.h"
#include "VantrelAdminApp.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

/// The whole application signed in on the back end, on a keychain service of its own.
class SignedInRun
{
public:
    SignedInRun(const DevBackend &backend, const QString &defaultsFile)
        : app(settingsFor(backend), UserDefaults(defaultsFile))
    {
        // Taken as milliseconds this is ten minutes, longer than the waits in these tests, so a
        // toast does not hide on its own halfway through a check.
        app.toast()->setHideDelay(600000);
        // Connected before load(), so toasts raised while the window comes up are recorded too.
        // The lambda holds a pointer to this object, which must therefore stay where it was built.
        QObject::connect(app.toast(), &ToastCenter::itemChanged, app.toast(), [this] {
            if (app.toast()->isShown())
                toasts.append(app.toast()->text());
        });
        window = app.load(engine);
    }
    ~SignedInRun() // NOLINT(bugprone-exception-escape): a failed clean-up should stop the run
    {
        // The body of a destructor runs before the members are destroyed, so the settings can
        // still be read from app here.
        runTask(KeychainStore(app.settings().keychainService).remove(QString::fromLatin1(SessionStore::CookiesKey)));
    }

    // Static because the constructor calls it to build app, before any member exists.
    static Settings settingsFor(const DevBackend &backend)
    {
        Settings s;
        s.baseUrl = backend.baseUrl();
        s.extraCaFile = backend.certFile();
        // A new UUID on each call means a run finds no cookies stored by another one, so the
        // session can settle at SignedOut as signIn() expects.
        s.keychainService = QStringLiteral("com.vantrel.test.dashboard-e2e.")
                            + QUuid::createUuid().toString(QUuid::WithoutBraces);
        s.uaProduct = QStringLiteral("VantrelAdmin/1.0");
        s.appVersion = QStringLiteral("1.8.1");
        return s;
    }

    [[nodiscard]] QQuickItem *dashboard() const { return quickfind::item(window, QStringLiteral("dashboardView")); }
    // Null until the dashboard view is in the window; signIn() polls this to learn that the screen
    // has arrived.
    [[nodiscard]] DashboardViewModel *model() const
    {
        QQuickItem *view = dashboard();
        return view ? view->property("model").value<DashboardViewModel *>() : nullptr;
    }
    // Looks only below the dashboard and only at visible items, so a null result means hidden as
    // well as absent.
    [[nodiscard]] QQuickItem *find(const QString &name) const { return quickfind::item(dashboard(), name, true); }
    // The placeholder keeps a missing item distinct from one whose text is empty, so a comparison
    // fails with a readable value.
    [[nodiscard]] QString text(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    /// Every figure on the cards, in one line.
    [[nodiscard]] QString figures() const
    {
        QStringList parts{text(QStringLiteral("subscriptionTitle")), text(QStringLiteral("subscriptionDays")),
                          text(QStringLiteral("subscriptionPill")), text(QStringLiteral("subscriptionExpiry")),
                          text(QStringLiteral("feedbackText"))};
        for (const char *card :
             {"todayAccessCard", "onlineCardsTile", "activeCardsTile", "totalUsersTile", "totalSoftwareTile"}) {
            QQuickItem *item = find(QString::fromLatin1(card));
            // A card need not have all three labels. One that is not found adds nothing to the
            // line.
            for (const char *name : {"highlightValue", "highlightCaption", "statValue"}) {
                if (QQuickItem *t = quickfind::item(item, QString::fromLatin1(name)))
                    parts << t->property("text").toString();
            }
        }
        for (const char *status : {"unused", "used", "expired", "banned"}) {
            QQuickItem *row = find(QStringLiteral("statusRow-") + QString::fromLatin1(status));
            // The rows and their labels are used without a null check, so figures() may be called
            // only while the cards are on screen.
            parts << quickfind::item(row, QStringLiteral("statusCount"))->property("text").toString()
                  << quickfind::item(row, QStringLiteral("statusPercent"))->property("text").toString();
        }
        return parts.join(QLatin1Char('|'));
    }

    // Members are destroyed in reverse order: the engine goes first, while the application it was
    // loaded from still exists.
    VantrelAdminApp app;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    QStringList toasts;
};

/// Counts the loads of the model that started after watch() and have ended.
struct LoadCount {
    int ended = 0;
    // Stays false until a load begins under watch. If a load is already running at watch(), its
    // end finds false and is not counted; the next begin and end then make ended 1.
    bool started = false;

    // The connection keeps a pointer to this LoadCount, so it must not be moved or copied away
    // while the model can still signal.
    void watch(DashboardViewModel *model)
    {
        QObject::connect(model, &LoadableViewModel::isLoadingChanged, model, [this, model] {
            if (model->isLoading())
                started = true;
            else if (started)
                ++ended;
        });
    }
};

} // namespace

/// The dashboard through the real screen against the real back end: the five reads
/// overlap, the figures follow the other screens' writes, and a load failing part-way keeps what was shown.
class TestDashboardE2E : public QObject
{
    Q_OBJECT

    DevBackend m_backend;
    QTemporaryDir m_dir;

    // A new file name on each call, so every run starts without saved preferences. The files
    // disappear with the temporary directory.
    QString defaultsFile() const
    {
        return m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".ini"));
    }

    // With status 0 the body carries the path alone, which clears a failure set earlier; with
    // another status the path answers with that status and message.
    bool failDashboardPath(const char *path, int status = 0, const QString &msg = {})
    {
        QJsonObject body{{QStringLiteral("path"), QString::fromLatin1(path)}};
        if (status) {
            body.insert(QStringLiteral("status"), status);
            body.insert(QStringLiteral("msg"), msg);
        }
        return m_backend.hook(QStringLiteral("dashboard-failure"), body) == 200;
    }

    // The checks in here return from this helper only, not from the test that called it, so
    // callers must look at currentTestFailed() before going on.
    static void signIn(SignedInRun &run, const QString &user, const QString &password)
    {
        QTRY_VERIFY_WITH_TIMEOUT(run.app.session()->phase() == SessionStore::Phase::SignedOut, 20000);
        // An empty optional means the sign-in worked; otherwise it holds the message that the next
        // line prints.
        const std::optional<QString> failure = runTask(run.app.session()->signIn(user, password), 30000);
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QTRY_VERIFY_WITH_TIMEOUT(run.model(), 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({QStringLiteral("--no-update")}, &error), qPrintable(error));
    }

    // Runs after a failed test too. The list holds the three paths the tests make fail; a test
    // that fails another path has to add it here.
    void cleanup()
    {
        for (const char *path :
             {DashboardViewModel::StatsPath, DashboardViewModel::UnreadPath, DashboardViewModel::ProfilePath})
            QVERIFY(failDashboardPath(path));
    }

    void vendorDashboard()
    {
        // Set before the application exists, so the very first load already meets it.
        QVERIFY(failDashboardPath(DashboardViewModel::UnreadPath, 500, QStringLiteral("反馈服务不可用")));
        SignedInRun run(m_backend, defaultsFile());
        signIn(run, QStringLiteral("vendor"), QStringLiteral("vendor123"));
        if (QTest::currentTestFailed())
            return;
        DashboardViewModel *model = run.model();
        // The count of 1 expected after the retry relies on the first load having begun before
        // watch().
        LoadCount loads;
        loads.watch(model);

        // The first load fails on its fourth read: the error view with the back end's text.
        QTRY_VERIFY_WITH_TIMEOUT(run.find(QStringLiteral("dashboardError")), 20000);
        QCOMPARE(run.text(QStringLiteral("errorMessage")), QStringLiteral("反馈服务不可用"));
        QVERIFY(!run.find(QStringLiteral("dashboardCards")));

        // Retry: the five reads overlap. Their replies are held back, and all five are waiting at once.
        QVERIFY(failDashboardPath(DashboardViewModel::UnreadPath));
        // All five are held before the click, so no reply can slip through early.
        for (const char *path :
             {DashboardViewModel::StatsPath, DashboardViewModel::SubscriptionPath, DashboardViewModel::CountsPath,
              DashboardViewModel::UnreadPath, DashboardViewModel::ProfilePath})
            QVERIFY(m_backend.hold(QString::fromLatin1(path)));
        quickfind::click(quickfind::item(run.find(QStringLiteral("retryButton")), QStringLiteral("ghostButton")));
        QTRY_VERIFY(run.find(QStringLiteral("dashboardLoading")));
        // Reads made one after another would stop at a count of 1, since the first reply never
        // comes. Reaching 5 proves that they overlap.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.heldCount(), 5, 20000);
        QVERIFY(m_backend.release());
        QTRY_VERIFY_WITH_TIMEOUT(run.find(QStringLiteral("dashboardCards")), 20000);
        QCOMPARE(loads.ended, 1);
        QVERIFY(!run.find(QStringLiteral("superadminCard")));
        QCOMPARE(run.text(QStringLiteral("feedbackText")), QStringLiteral("有 3 条未读反馈待处理"));
        QCOMPARE(run.text(QStringLiteral("subscriptionPill")),
                 model->subscription().active ? QStringLiteral("有效") : QStringLiteral("已到期"));
        // Kept as the baseline for the deletion below, which needs at least one card to exist.
        const qint64 totalBefore = model->stats().totalCards;
        const qint64 allBefore = model->counts().all;
        QVERIFY(totalBefore > 0 && allBefore > 0);

        // A card deleted elsewhere shows on the next refresh.
        APIClient *client = run.app.client();
        const QList<QJsonObject> cards = runTask(
            client->getJSONDictionaryArray(QStringLiteral("/admin/card/export/json")), 30000);
        QVERIFY(!cards.isEmpty());
        // Sent through the client directly, without the dashboard's model taking part, so the
        // figures can change only through the refresh.
        runTask(client->postJSON(
                    QStringLiteral("/admin/card/command"),
                    QJsonObject{{QStringLiteral("action"), QStringLiteral("delete")},
                                {QStringLiteral("keys"), QJsonArray{cards.first().value(QStringLiteral("key"))}}}),
                30000);
        quickfind::click(quickfind::item(run.find(QStringLiteral("scaffoldRefresh")), QStringLiteral("iconButton")));
        // The cards stay up during a refresh, so their presence proves nothing; the count of ended
        // loads does.
        QTRY_COMPARE_WITH_TIMEOUT(loads.ended, 2, 20000);
        QCOMPARE(model->stats().totalCards, totalBefore - 1);
        QCOMPARE(model->counts().all, allBefore - 1);
        // Only the start of the caption is compared. With 120 cards before the deletion, it must
        // begin with 119.
        QVERIFY(quickfind::item(run.find(QStringLiteral("todayAccessCard")), QStringLiteral("highlightCaption"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("累计卡密 %1 张").arg(totalBefore - 1)));

        // A refresh that fails part-way keeps every figure on screen, with no error view; a toast tells it once.
        const QString shown = run.figures();
        QVERIFY(failDashboardPath(DashboardViewModel::StatsPath, 503, QStringLiteral("统计服务维护中")));
        quickfind::click(quickfind::item(run.find(QStringLiteral("scaffoldRefresh")), QStringLiteral("iconButton")));
        // A load that fails counts as ended too.
        QTRY_COMPARE_WITH_TIMEOUT(loads.ended, 3, 20000);
        QCOMPARE(model->errorMessage(), QStringLiteral("统计服务维护中"));
        QCOMPARE(run.figures(), shown);
        QVERIFY(run.find(QStringLiteral("dashboardCards")));
        QVERIFY(!run.find(QStringLiteral("dashboardError")));
        QTRY_COMPARE(run.toasts.count(QStringLiteral("统计服务维护中")), 1);
    }

    // Another tab pressed while the first load waits: its reads are aborted and nothing of them is shown;
    // back on the dashboard it loads again.
    void leavingDuringTheFirstLoad()
    {
        SignedInRun run(m_backend, defaultsFile());
        QTRY_VERIFY_WITH_TIMEOUT(run.app.session()->phase() == SessionStore::Phase::SignedOut, 20000);
        // Held before the sign-in, so the load it sets off cannot finish before the tab is
        // changed.
        for (const char *path :
             {DashboardViewModel::StatsPath, DashboardViewModel::SubscriptionPath, DashboardViewModel::CountsPath,
              DashboardViewModel::UnreadPath, DashboardViewModel::ProfilePath})
            QVERIFY(m_backend.hold(QString::fromLatin1(path)));
        const std::optional<QString> failure = runTask(
            run.app.session()->signIn(QStringLiteral("vendor"), QStringLiteral("vendor123")), 30000);
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QTRY_VERIFY_WITH_TIMEOUT(run.model(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.heldCount(), 5, 20000);
        // This pointer is used again after the return to the dashboard, so the test relies on the
        // same model outliving the tab change.
        DashboardViewModel *model = run.model();
        QVERIFY(model->isLoading());
        QVERIFY(run.find(QStringLiteral("dashboardLoading")));

        quickfind::click(quickfind::item(run.window, QStringLiteral("tabButton-security")));
        QTRY_VERIFY(!model->isLoading());
        // An aborted load is not an error: no message is left, and hasLoadedOnce() stays false.
        QCOMPARE(model->errorMessage(), QString());
        QVERIFY(!model->hasLoadedOnce());
        // Lets the paths answer again; the load on the way back would otherwise wait as well.
        QVERIFY(m_backend.release());

        quickfind::click(quickfind::item(run.window, QStringLiteral("tabButton-dashboard")));
        QTRY_VERIFY_WITH_TIMEOUT(run.find(QStringLiteral("dashboardCards")), 20000);
        QVERIFY(model->hasLoadedOnce());
        QVERIFY2(run.toasts.isEmpty(), qPrintable(run.toasts.join(QLatin1Char('|'))));
    }

    void superadminSeesTheOperationsCard()
    {
        SignedInRun run(m_backend, defaultsFile());
        signIn(run, QStringLiteral("admin"), QStringLiteral("admin123"));
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(run.find(QStringLiteral("dashboardCards")), 20000);
        QVERIFY(run.model()->isSuperadmin());
        QVERIFY(run.find(QStringLiteral("superadminCard")));

        // The profile failing only drops the card on the next load; the figures still arrive.
        QVERIFY(failDashboardPath(DashboardViewModel::ProfilePath, 500, QStringLiteral("profile down")));
        // Called by name through the meta-object system; the result is false if the view has no
        // such method.
        QVERIFY(QMetaObject::invokeMethod(run.dashboard(), "reload"));
        QTRY_VERIFY_WITH_TIMEOUT(!run.find(QStringLiteral("superadminCard")), 20000);
        // Unlike a failed stats or unread read, a failed profile read leaves no error message.
        QCOMPARE(run.model()->errorMessage(), QString());
    }
};

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestDashboardE2E)
#include "tst_dashboard_e2e.moc"
