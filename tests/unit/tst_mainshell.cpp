#include "APIClient.h"
#include "DeviceIdentity.h"
#include "MainShellController.h"
#include "Notifications.h"
#include "QuickFind.h"
#include "RunTask.h"
#include "SessionStore.h"
#include "ToastCenter.h"
#include "VantrelAdminApp.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

Q_DECLARE_METATYPE(AppTab::Value)

namespace {
Settings testSettings()
{
    Settings s;
    s.baseUrl = QUrl(QStringLiteral("https://127.0.0.1:1")); // refused at once: nothing here talks to it
    s.keychainService = QStringLiteral("com.vantrel.test.shell.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    s.uaProduct = QStringLiteral("VantrelAdmin/1.0");
    s.appVersion = QStringLiteral("1.8.1");
    return s;
}

const QString cookiesItem = QString::fromLatin1(SessionStore::CookiesKey);

/// A session store on its own keychain service and preferences file, signed in without a back end.
struct Fixture {
    QTemporaryDir dir;
    Settings settings = testSettings();
    APIClient client{settings};
    KeychainStore keychain{settings.keychainService};
    SessionStore session{&client, keychain, UserDefaults(dir.filePath(QStringLiteral("defaults.ini")))};
    ToastCenter toast;

    Fixture()
    {
        APIClient::setShared(&client);
        SessionStore::setShared(&session);
        ToastCenter::setShared(&toast);
        session.setPhase(SessionStore::Phase::SignedIn);
    }
    ~Fixture() // NOLINT(bugprone-exception-escape): a failed clean-up should stop the run
    {
        runTask(keychain.remove(cookiesItem));
        APIClient::setShared(nullptr);
    }
};
} // namespace

/// The tab shell: tabs built and told on first show, and a lost sign-in ended once, only while signed in.
class TestMainShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tellsEachTabWhenItBecomesCurrent()
    {
        MainShellController shell;
        QSignalSpy told(&shell, &MainShellController::tabBecameCurrent);
        QSignalSpy left(&shell, &MainShellController::tabLeft);
        QSignalSpy shown(&shell, &MainShellController::shownTabsChanged);
        QVERIFY(shell.shownTabs().isEmpty());

        shell.start();
        QCOMPARE(shell.shownTabs(), QList<int>{0});
        QCOMPARE(told.count(), 1);
        QCOMPARE(told.takeFirst().at(0).value<AppTab::Value>(), AppTab::Dashboard);

        shell.goToTab(AppTab::Cards);
        QCOMPARE(shell.currentIndex(), 2);
        QCOMPARE(shell.shownTabs(), (QList<int>{0, 2}));
        QCOMPARE(told.takeFirst().at(0).value<AppTab::Value>(), AppTab::Cards);
        QCOMPARE(left.takeFirst().at(0).value<AppTab::Value>(), AppTab::Dashboard);

        shell.goToTab(AppTab::Dashboard); // back to a built tab: told again, not built again
        QCOMPARE(told.takeFirst().at(0).value<AppTab::Value>(), AppTab::Dashboard);
        QCOMPARE(left.takeFirst().at(0).value<AppTab::Value>(), AppTab::Cards);
        QCOMPARE(shown.count(), 2);

        shell.goToTab(AppTab::Dashboard); // already current
        QCOMPARE(told.count(), 0);
        shell.start();
        QCOMPARE(told.count(), 0);
        QCOMPARE(left.count(), 0);
    }

    // The QML shell builds a tab's screen on its first show only, keeps it, tells it when it is selected and
    // left, and switches when it asks.
    void shellBuildsTabsOnFirstShow()
    {
        Fixture f;
        QQmlEngine engine;
        VantrelAdminApp::setUpEngine(engine);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Vantrel
            MainShell {
                width: 390; height: 844
                pageOverrides: ({ dashboard: fakeDashboard, cards: fakeCards })
                Component { id: fakeDashboard; ShellTab { objectName: "fakeDashboard"; property int told: 0
                                                          property int leftCount: 0
                                                          onTabBecameCurrent: told++; onTabLeft: leftCount++ } }
                Component { id: fakeCards; ShellTab { objectName: "fakeCards"; property int told: 0
                                                      onTabBecameCurrent: told++ } }
            })",
                          QUrl());
        QScopedPointer<QObject> shell(component.create());
        QVERIFY2(shell, qPrintable(component.errorString()));
        auto *root = qobject_cast<QQuickItem *>(shell.data());

        auto *dashboard = quickfind::item(root, QStringLiteral("fakeDashboard"));
        QVERIFY(dashboard);
        QCOMPARE(dashboard->property("told").toInt(), 1);
        QVERIFY(!quickfind::item(root, QStringLiteral("fakeCards")));
        for (const char *raw : {"instances", "cards", "security", "billing"}) { // no other tab built
            const QQuickItem *loader = quickfind::item(root, QStringLiteral("tab-") + QLatin1String(raw));
            QVERIFY2(loader && !loader->property("item").value<QObject *>(), raw);
        }

        // The dashboard asks for another tab; it is told when it is left.
        QVERIFY(QMetaObject::invokeMethod(dashboard, "goToTab", Q_ARG(int, int(AppTab::Cards))));
        QCOMPARE(dashboard->property("leftCount").toInt(), 1);
        auto *cards = quickfind::item(root, QStringLiteral("fakeCards"));
        QVERIFY(cards);
        QCOMPARE(cards->property("told").toInt(), 1);
        QVERIFY(cards->isVisible());
        QVERIFY(!dashboard->isVisible());

        auto *controller = shell->property("controller").value<MainShellController *>();
        QVERIFY(controller);
        controller->goToTab(AppTab::Dashboard);
        controller->goToTab(AppTab::Cards);
        QCOMPARE(quickfind::item(root, QStringLiteral("fakeCards")), cards); // kept, not rebuilt
        QCOMPARE(cards->property("told").toInt(), 2);
        QCOMPARE(dashboard->property("told").toInt(), 2);
        QCOMPARE(dashboard->property("leftCount").toInt(), 2);
    }

    // A shell whose order is not the enumeration's tells the screen of each tab, not the one at the
    // tab's value as a position.
    void shellFindsScreensByTheTabsValue()
    {
        Fixture f;
        QQmlEngine engine;
        VantrelAdminApp::setUpEngine(engine);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Vantrel
            MainShell {
                width: 390; height: 844
                pageOverrides: ({ dashboard: fake, cards: fake, instances: fake })
                Component { id: fake; ShellTab { property int told: 0; property int leftCount: 0
                                                 onTabBecameCurrent: told++; onTabLeft: leftCount++ } }
            })",
                          QUrl());
        QScopedPointer<QObject> shell(component.beginCreate(engine.rootContext()));
        QVERIFY2(shell, qPrintable(component.errorString()));
        auto *controller = shell->property("controller").value<MainShellController *>();
        QVERIFY(controller);
        controller->setOrder({AppTab::Cards, AppTab::Instances, AppTab::Dashboard, AppTab::Security, AppTab::Billing});
        component.completeCreate();
        auto *root = qobject_cast<QQuickItem *>(shell.data());
        const auto screen = [root](const char *raw) {
            const QQuickItem *loader = quickfind::item(root, QStringLiteral("tab-") + QLatin1String(raw));
            return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
        };

        QVERIFY(screen("dashboard"));
        QCOMPARE(screen("dashboard")->property("told").toInt(), 1);
        controller->goToTab(AppTab::Cards);
        QVERIFY(screen("cards"));
        QCOMPARE(screen("cards")->property("told").toInt(), 1);
        QCOMPARE(screen("dashboard")->property("leftCount").toInt(), 1);
        controller->goToTab(AppTab::Instances);
        QCOMPARE(screen("cards")->property("leftCount").toInt(), 1);
        QCOMPARE(screen("instances")->property("told").toInt(), 1);
        QCOMPARE(screen("dashboard")->property("told").toInt(), 1);
        QVERIFY(screen("instances")->isVisible());
    }

    // Every tab of the table has a screen in the shell, found by the tab's value, that compiles.
    void everyTabHasAScreen()
    {
        Fixture f;
        QQmlEngine engine;
        VantrelAdminApp::setUpEngine(engine);
        QQmlComponent component(&engine);
        // The dashboard is a stand-in: only the table is looked at, no screen is built.
        component.setData("import QtQuick\nimport Vantrel\n"
                          "MainShell { pageOverrides: ({ dashboard: stub }); Component { id: stub; Item {} } }",
                          QUrl());
        QScopedPointer<QObject> shell(component.create());
        QVERIFY2(shell, qPrintable(component.errorString()));
        for (const AppTab::Value tab : AppTab::allCases()) {
            QVariant page;
            const QVariant entry = QVariantMap{{QStringLiteral("tab"), int(tab)}};
            QVERIFY(QMetaObject::invokeMethod(shell.data(), "tabComponent", Q_RETURN_ARG(QVariant, page),
                                              Q_ARG(QVariant, entry)));
            QObject *object = page.metaType() == QMetaType::fromType<QJSValue>() ? page.value<QJSValue>().toQObject()
                                                                                 : page.value<QObject *>();
            auto *screen = qobject_cast<QQmlComponent *>(object);
            QVERIFY2(screen, qPrintable(AppTab::rawValue(tab)));
            QVERIFY2(screen->isReady(), qPrintable(AppTab::rawValue(tab) + u' ' + screen->errorString()));
        }
    }

    void expiryIsHandledOnce()
    {
        Fixture f;
        runTask(f.keychain.save(QStringLiteral("[]"), cookiesItem));
        MainShellController shell;
        QSignalSpy toasts(&f.toast, &ToastCenter::itemChanged);
        QSignalSpy phases(&f.session, &SessionStore::phaseChanged);
        const QString account = f.session.account();

        // Several requests of one screen report the lost sign-in together.
        Notifications::instance().postSessionExpired();
        Notifications::instance().postSessionExpired();
        Notifications::instance().postSessionExpired();

        QCOMPARE(f.session.phase(), SessionStore::Phase::SignedOut);
        QCOMPARE(phases.count(), 1);
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(f.toast.text(), QStringLiteral("会话已过期，请重新登录"));
        QCOMPARE(f.toast.style(), ToastStyle::Error);
        QCOMPARE(runTask(f.keychain.read(cookiesItem)), std::optional<QString>());
        QCOMPARE(f.session.account(), account);
    }

    void expiryIsIgnoredWhenNotSignedIn_data()
    {
        QTest::addColumn<SessionStore::Phase>("phase");
        // clang-format off
        QTest::newRow("checking") << SessionStore::Phase::Checking;
        QTest::newRow("signed out") << SessionStore::Phase::SignedOut;
        // clang-format on
    }
    void expiryIsIgnoredWhenNotSignedIn()
    {
        QFETCH(SessionStore::Phase, phase);
        Fixture f;
        runTask(f.keychain.save(QStringLiteral("[]"), cookiesItem));
        f.session.setPhase(phase);
        MainShellController shell;

        Notifications::instance().postSessionExpired();
        QCOMPARE(f.session.phase(), phase);
        QVERIFY(!f.toast.isShown());
        QCOMPARE(runTask(f.keychain.read(cookiesItem)), std::optional<QString>(QStringLiteral("[]")));
    }

    // A shell whose session ended (still fading out) never ends the next session.
    void endedShellIgnoresLaterExpiry()
    {
        Fixture f;
        MainShellController oldShell;
        f.session.setPhase(SessionStore::Phase::SignedOut);
        f.session.setPhase(SessionStore::Phase::SignedIn); // a new sign-in

        // The old shell alone hears the expiry first: no toast proves it stayed quiet.
        QSignalSpy toasts(&f.toast, &ToastCenter::itemChanged);
        Notifications::instance().postSessionExpired();
        QCOMPARE(toasts.count(), 0);
        // The new shell is the one that ends the session.
        MainShellController newShell;
        Notifications::instance().postSessionExpired();
        QCOMPARE(f.session.phase(), SessionStore::Phase::SignedOut);
    }
};

QTEST_MAIN(TestMainShell)
#include "tst_mainshell.moc"
