#include "APIClient.h"
#include "DevBackend.h"
#include "DeviceIdentity.h"
#include "LinkOpener.h"
#include "LoadableViewModel.h"
#include "QuickFind.h"
#include "RunTask.h"
#include "SessionStore.h"
#include "ToastCenter.h"
#include "VantrelAdminApp.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

/// A screen model of the kind every tab owns: one read of the back end, errors through handle().
class ProbeModel : public LoadableViewModel
{
public:
    using LoadableViewModel::LoadableViewModel;
    static constexpr const char *Path = "/admin/custom_dashboard/data";
    int published = 0;

protected:
    QCoro::Task<Publish> fetch() override
    {
        co_await APIClient::shared()->getData(QString::fromLatin1(Path));
        co_return [this] { ++published; };
    }
};

/// One run of the whole application: composition root, engine and window, on the test's own keychain
/// service and preferences file, so a second run of the same "install" finds what the first one saved.
class AppRun
{
public:
    AppRun(const Settings &settings, const QString &defaultsFile) : app(settings, UserDefaults(defaultsFile))
    {
        app.toast()->setHideDelay(600000);
        QObject::connect(app.toast(), &ToastCenter::itemChanged, &watcher, [this] {
            if (app.toast()->isShown())
                toasts.append(app.toast()->text());
        });
        QObject::connect(app.session(), &SessionStore::phaseChanged, &watcher,
                         [this] { phases.append(app.session()->phase()); });
        window = app.load(engine);
    }

    [[nodiscard]] QQuickItem *rootView() const { return quickfind::item(window, QStringLiteral("rootView")); }
    [[nodiscard]] QQuickItem *screen() const
    {
        QQuickItem *root = rootView();
        return root ? root->property("currentScreen").value<QQuickItem *>() : nullptr;
    }
    [[nodiscard]] QString screenName() const
    {
        QQuickItem *s = screen();
        return s ? s->objectName() : QString();
    }
    /// An item of the current screen.
    [[nodiscard]] QQuickItem *find(const QString &name) const { return quickfind::item(screen(), name, true); }
    [[nodiscard]] SessionStore *session() const { return app.session(); }
    [[nodiscard]] QObject *updatePrompt() const
    {
        return rootView()->findChild<QObject *>(QStringLiteral("updatePrompt"));
    }
    /// The prompt is built when the first update is pending.
    [[nodiscard]] bool promptOpen() const
    {
        const QObject *prompt = updatePrompt();
        return prompt && prompt->property("opened").toBool();
    }
    /// An item inside the update prompt (it lives in the window's overlay layer).
    [[nodiscard]] QQuickItem *promptItem(const QString &name) const { return quickfind::item(window, name, true); }

    VantrelAdminApp app;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    QStringList toasts;
    QList<SessionStore::Phase> phases;
    /// The context of the recorders above, gone before them: calls that end while the app is torn down
    /// (cancelled by its client) may still show a toast.
    QObject watcher;
};

} // namespace

/// The real application against the real back end: sign-in, tabs, sign-out, restart, expiry, updates.
class TestAppE2E : public QObject
{
    Q_OBJECT

    DevBackend m_backend;
    QTemporaryDir m_dir;
    Settings m_settings;
    QString m_defaults;

    Settings settingsFor(const DevBackend &backend) const
    {
        Settings s;
        s.baseUrl = backend.baseUrl();
        s.extraCaFile = backend.certFile();
        s.keychainService = QStringLiteral("com.vantrel.test.e2e.")
                            + QUuid::createUuid().toString(QUuid::WithoutBraces);
        s.paymentDomains = {QStringLiteral("alipay.com")};
        s.uaProduct = QStringLiteral("VantrelAdmin/1.0");
        s.appVersion = QStringLiteral("1.8.1");
        return s;
    }

    static bool waitForScreen(AppRun &run, const QString &name, int timeoutMs = 60000)
    {
        return QTest::qWaitFor([&] { return run.screenName() == name; }, timeoutMs);
    }

    /// Types into a field of the sign-in screen the way a user does: focus it by a tap, then type.
    static void typeInto(AppRun &run, const QString &field, const QString &text)
    {
        QQuickItem *input = run.find(field);
        QVERIFY2(input, qPrintable(field));
        quickfind::click(input);
        QTRY_VERIFY(input->hasActiveFocus());
        input->setProperty("text", QString()); // select-all-and-delete, in one step
        // keyClicks takes only widgets: one key at a time into the window (the texts here are ASCII).
        for (const QChar c : text)
            QTest::keyClick(run.window, c.toLatin1());
        QCOMPARE(input->property("text").toString(), text);
    }

    static void signIn(AppRun &run, const QString &user, const QString &password, bool tickRemember = false)
    {
        QVERIFY(waitForScreen(run, QStringLiteral("loginView")));
        // The form fills itself from storage first; wait for that before typing over it.
        QTRY_VERIFY(run.screen()->property("model").value<QObject *>()->property("focusedField").toInt() != 0);
        typeInto(run, QStringLiteral("usernameField"), user);
        if (QTest::currentTestFailed())
            return;
        typeInto(run, QStringLiteral("passwordField"), password);
        if (QTest::currentTestFailed())
            return;
        if (tickRemember)
            quickfind::click(run.find(QStringLiteral("rememberToggle")));
        quickfind::click(run.find(QStringLiteral("loginButton")));
    }

    /// Signs the vendor in and waits until nothing of the start is left to race what comes next: the sign-in
    /// has said so (once its update check is back) and the dashboard's own first load has ended.
    static void signInAndSettle(AppRun &run)
    {
        signIn(run, QStringLiteral("vendor"), QStringLiteral("vendor123"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitForScreen(run, QStringLiteral("mainShell")));
        QTRY_VERIFY_WITH_TIMEOUT(run.toasts.contains(QStringLiteral("登录成功")), 20000);
        QTRY_COMPARE(run.toasts.value(run.toasts.size() - 1), QStringLiteral("登录成功"));
        QTRY_VERIFY_WITH_TIMEOUT(run.find(QStringLiteral("dashboardView"))
                                     ->property("model")
                                     .value<QObject *>()
                                     ->property("hasLoadedOnce")
                                     .toBool(),
                                 20000);
    }

    std::optional<QString> keychainItem(const QString &name) const
    {
        return runTask(KeychainStore(m_settings.keychainService).read(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
    }

    void init()
    {
        // A fresh install for every test: its own secure-storage service and preferences.
        m_settings = settingsFor(m_backend);
        m_defaults = m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".ini"));
        QVERIFY(m_backend.setUpdateMode(QStringLiteral("none")));
        LinkOpener::setOpener({});
    }

    void cleanup()
    {
        m_backend.release();
        const KeychainStore keychain(m_settings.keychainService);
        for (const char *item : {SessionStore::CookiesKey, SessionStore::AccountKey, CredentialVault::ItemName})
            runTask(keychain.remove(QString::fromLatin1(item)));
    }

    void signInSwitchTabsAndSignOut()
    {
        AppRun run(m_settings, m_defaults);
        QVERIFY(run.window);
        QVERIFY(waitForScreen(run, QStringLiteral("loginView")));
        QCOMPARE(run.phases.first(), SessionStore::Phase::SignedOut);
        QVERIFY(!run.find(QStringLiteral("loginButton"))->property("interactive").toBool());

        signIn(run, QStringLiteral("vendor"), QStringLiteral("vendor123"), true);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitForScreen(run, QStringLiteral("mainShell")));
        QTRY_COMPARE(run.toasts.value(run.toasts.size() - 1), QStringLiteral("登录成功，账号已保存"));
        QCOMPARE(run.session()->account(), QStringLiteral("vendor"));
        QVERIFY(keychainItem(QString::fromLatin1(SessionStore::CookiesKey)).has_value());

        // Tabs: each built on its first show, switched by the tab bar.
        auto *controller = run.screen()->property("controller").value<QObject *>();
        QVERIFY(controller);
        QCOMPARE(run.find(QStringLiteral("scaffoldTitle"))->property("text").toString(), QStringLiteral("数据面板"));
        const QList<QPair<QString, QString>> tabs{{QStringLiteral("cards"), QStringLiteral("卡密管理")},
                                                  {QStringLiteral("billing"), QStringLiteral("续费中心")},
                                                  {QStringLiteral("instances"), QStringLiteral("实例管理")},
                                                  {QStringLiteral("security"), QStringLiteral("安全中心")},
                                                  {QStringLiteral("dashboard"), QStringLiteral("数据面板")}};
        for (const auto &[raw, title] : tabs) {
            quickfind::click(run.find(QStringLiteral("tabButton-") + raw));
            QQuickItem *page = nullptr;
            QTRY_VERIFY2((page = run.find(QStringLiteral("tab-") + raw)), qPrintable(raw));
            QTRY_VERIFY(quickfind::item(page, QStringLiteral("scaffoldTitle")));
            QTRY_COMPARE(quickfind::item(page, QStringLiteral("scaffoldTitle"))->property("text").toString(), title);
        }
        QTRY_COMPARE(controller->property("shownTabs").value<QList<int>>().size(), 5);

        // Sign-out from the dashboard's frame.
        quickfind::click(run.find(QStringLiteral("scaffoldSignOut")));
        QVERIFY(waitForScreen(run, QStringLiteral("loginView")));
        QTRY_COMPARE(run.toasts.value(run.toasts.size() - 1), QStringLiteral("已退出登录"));
        QTRY_COMPARE(run.find(QStringLiteral("usernameField"))->property("text").toString(), QStringLiteral("vendor"));
        QTRY_COMPARE(run.find(QStringLiteral("passwordField"))->property("text").toString(), QString());
        QTRY_VERIFY(run.find(QStringLiteral("passwordField"))->hasActiveFocus());
        QTRY_COMPARE(keychainItem(QString::fromLatin1(SessionStore::CookiesKey)), std::nullopt);
        QVERIFY(!keychainItem(QString::fromLatin1(CredentialVault::ItemName))->contains(QLatin1String("password")));
    }

    void wrongPasswordShowsTheBackEndsMessage()
    {
        AppRun run(m_settings, m_defaults);
        signIn(run, QStringLiteral("vendor"), QStringLiteral("not-the-password"));
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(run.find(QStringLiteral("loginErrorText")), 20000);
        QCOMPARE(run.find(QStringLiteral("loginErrorText"))->property("text").toString(),
                 QStringLiteral("用户名或密码错误"));
        QCOMPARE(run.screenName(), QStringLiteral("loginView"));
        QCOMPARE(run.find(QStringLiteral("passwordField"))->property("text").toString(),
                 QStringLiteral("not-the-password"));
        QTRY_VERIFY(run.find(QStringLiteral("loginButton"))->property("interactive").toBool());
        QVERIFY(run.toasts.isEmpty());
        QCOMPARE(keychainItem(QString::fromLatin1(CredentialVault::ItemName)), std::nullopt);
    }

    void restartWithTheSavedSessionOpensTheShell()
    {
        {
            AppRun first(m_settings, m_defaults);
            signIn(first, QStringLiteral("vendor"), QStringLiteral("vendor123"));
            if (QTest::currentTestFailed())
                return;
            QVERIFY(waitForScreen(first, QStringLiteral("mainShell")));
        }
        AppRun second(m_settings, m_defaults);
        QCOMPARE(second.screenName(), QStringLiteral("bootSplash"));
        QVERIFY(waitForScreen(second, QStringLiteral("mainShell")));
        QCOMPARE(second.phases, QList<SessionStore::Phase>{SessionStore::Phase::SignedIn});
        QCOMPARE(second.session()->account(), QStringLiteral("vendor"));
    }

    // The back end ends the session; the next request of a screen model reports it, however many do.
    void sessionEndedByTheBackEnd()
    {
        AppRun run(m_settings, m_defaults);
        signInAndSettle(run);
        if (QTest::currentTestFailed())
            return;
        QPointer<QQuickItem> shell = run.screen();
        QVERIFY(m_backend.expireSessions(QStringLiteral("vendor")));

        // Models owned by the dashboard tab, as a real tab screen owns its model.
        QQuickItem *dashboard = run.find(QStringLiteral("tab-dashboard"));
        QPointer<ProbeModel> first = new ProbeModel(dashboard);
        QPointer<ProbeModel> second = new ProbeModel(dashboard);
        first->load();
        second->load();

        QVERIFY(waitForScreen(run, QStringLiteral("loginView")));
        QTRY_VERIFY(!shell);
        QVERIFY(!first && !second);
        QCOMPARE(run.toasts.count(QStringLiteral("会话已过期，请重新登录")), 1);
        QCOMPARE(run.toasts.last(), QStringLiteral("会话已过期，请重新登录"));
        QCOMPARE(run.session()->phase(), SessionStore::Phase::SignedOut);
        QTRY_COMPARE(keychainItem(QString::fromLatin1(SessionStore::CookiesKey)), std::nullopt);
        QTRY_COMPARE(run.find(QStringLiteral("usernameField"))->property("text").toString(), QStringLiteral("vendor"));

        // Signing in again works, and the new shell starts on the dashboard.
        signIn(run, QStringLiteral("vendor"), QStringLiteral("vendor123"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitForScreen(run, QStringLiteral("mainShell")));
        QTRY_COMPARE(run.find(QStringLiteral("scaffoldTitle"))->property("text").toString(),
                     QStringLiteral("数据面板"));
    }

    // A request still in flight when the expiry tears the shell down finds its model gone, and the late
    // report it would have made never reaches the next session.
    void requestInFlightOutlivesItsScreen()
    {
        AppRun run(m_settings, m_defaults);
        signInAndSettle(run); // only the two models below meet the expiry
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_backend.expireSessions(QStringLiteral("vendor")));
        QVERIFY(m_backend.hold(ProbeModel::Path));

        QQuickItem *dashboard = run.find(QStringLiteral("tab-dashboard"));
        QPointer<ProbeModel> first = new ProbeModel(dashboard);
        QPointer<ProbeModel> second = new ProbeModel(dashboard);
        const auto answered = std::make_shared<int>(0);
        for (ProbeModel *model : {first.data(), second.data()}) {
            connect(model, &LoadableViewModel::isLoadingChanged, model, [answered, model] {
                if (!model->isLoading())
                    ++*answered;
            });
        }
        first->load();
        second->load();
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.heldCount(), 2, 20000);
        const auto landed = std::make_shared<int>(0);
        QObject context;
        connect(APIClient::shared()->network(), &QNetworkAccessManager::finished, &context,
                [landed](QNetworkReply *reply) {
                    if (reply->url().path() == QLatin1String(ProbeModel::Path))
                        ++*landed;
                });

        // One reply reports the lost sign-in; the other stays with the back end until the shell is gone.
        QVERIFY(m_backend.release(1));
        QVERIFY(waitForScreen(run, QStringLiteral("loginView")));
        QTRY_VERIFY(!first && !second);
        QCOMPARE(*answered, 1);
        QVERIFY(m_backend.release());
        QTRY_COMPARE_WITH_TIMEOUT(*landed, 2, 20000); // the late reply lands on nothing
        QCoreApplication::processEvents();
        QCOMPARE(run.toasts.count(QStringLiteral("会话已过期，请重新登录")), 1);
        QCOMPARE(run.session()->phase(), SessionStore::Phase::SignedOut);
    }

    void optionalUpdateOpensThePrompt()
    {
        QVERIFY(m_backend.setUpdateMode(QStringLiteral("optional")));
        QList<QUrl> opened;
        LinkOpener::setOpener([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        AppRun run(m_settings, m_defaults);
        QVERIFY(waitForScreen(run, QStringLiteral("loginView")));
        QTRY_VERIFY_WITH_TIMEOUT(run.promptOpen(), 20000);
        QCOMPARE(run.promptItem(QStringLiteral("updateTitle"))->property("text").toString(),
                 QStringLiteral("发现新版本"));
        QVERIFY(run.promptItem(QStringLiteral("updateVersions"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("v1.8.1 → v")));
        QVERIFY(!run.promptItem(QStringLiteral("updateForcedPill")));
        QVERIFY(run.promptItem(QStringLiteral("updateSkip")));

        // A link that begins with "/" opens on the back end, query intact.
        QTRY_VERIFY_WITH_TIMEOUT(quickfind::atRest(run.window), 20000); // the prompt's slide-in
        quickfind::click(run.promptItem(QStringLiteral("updateDownload")));
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.first().host(), m_settings.baseUrl.host());
        QCOMPARE(opened.first().path(), QStringLiteral("/download/ios"));
        QVERIFY(opened.first().query().startsWith(QStringLiteral("version=")));
        QVERIFY(run.promptOpen());

        quickfind::click(run.promptItem(QStringLiteral("updateLater")));
        QTRY_VERIFY(!run.promptOpen());
        QTRY_VERIFY(!run.session()->hasPendingUpdate());
        QCOMPARE(run.screenName(), QStringLiteral("loginView"));
        LinkOpener::setOpener({});
    }

    void forcedUpdateCannotBeDismissed()
    {
        QVERIFY(m_backend.setUpdateMode(QStringLiteral("force")));
        AppRun run(m_settings, m_defaults);
        QTRY_VERIFY_WITH_TIMEOUT(run.promptOpen(), 20000);
        QCOMPARE(run.promptItem(QStringLiteral("updateTitle"))->property("text").toString(),
                 QStringLiteral("发现重要更新"));
        QVERIFY(run.promptItem(QStringLiteral("updateForcedPill")));
        QVERIFY(run.promptItem(QStringLiteral("updateForcedNotice")));
        QVERIFY(!run.promptItem(QStringLiteral("updateSkip")));
        QVERIFY(!run.promptItem(QStringLiteral("updateLater")));

        // Escape, a tap on the dimmed screen above it, a swipe down, and the store's own dismissal: each would
        // start the slide-out at once, from its own event.
        QSignalSpy hides(run.updatePrompt(), SIGNAL(aboutToHide()));
        QTest::keyClick(run.window, Qt::Key_Escape);
        QTest::mouseClick(run.window, Qt::LeftButton, Qt::NoModifier, QPoint(195, 40));
        QTest::mousePress(run.window, Qt::LeftButton, Qt::NoModifier, QPoint(195, 560));
        for (int y = 580; y <= 840; y += 20)
            QTest::mouseMove(run.window, QPoint(195, y), 10);
        QTest::mouseRelease(run.window, Qt::LeftButton, Qt::NoModifier, QPoint(195, 840));
        run.session()->dismissUpdatePrompt();
        QCoreApplication::processEvents();
        QCOMPARE(hides.count(), 0);
        QVERIFY(run.promptOpen());
        QVERIFY(run.session()->hasPendingUpdate());
    }
};

QTEST_MAIN(TestAppE2E)
#include "tst_app_e2e.moc"
