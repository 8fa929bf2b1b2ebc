#include "APIClient.h"
#include "AppMarkImages.h"
#include "DeviceIdentity.h"
#include "QuickFind.h"
#include "RunTask.h"
#include "SessionStore.h"
#include "ToastCenter.h"
#include "VantrelAdminApp.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {
Settings testSettings()
{
    Settings s;
    s.baseUrl = QUrl(QStringLiteral("https://127.0.0.1:1"));
    s.keychainService = QStringLiteral("com.vantrel.test.root.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    s.uaProduct = QStringLiteral("VantrelAdmin/1.0");
    s.appVersion = QStringLiteral("1.8.1");
    return s;
}

const QString credentialsItem = QString::fromLatin1(CredentialVault::ItemName);

QQuickItem *currentScreen(QQuickWindow *window)
{
    auto *root = quickfind::item(window, QStringLiteral("rootView"));
    return root ? root->property("currentScreen").value<QQuickItem *>() : nullptr;
}

QString currentName(QQuickWindow *window)
{
    QQuickItem *screen = currentScreen(window);
    return screen ? screen->objectName() : QString();
}

/// An object whose `session` and `toast` are what QML reaches as VantrelAdminApp.session and .toast.
std::unique_ptr<QObject> servicesInQml(QQmlEngine &engine)
{
    QQmlComponent reach(&engine);
    reach.setData("import QtQml\nimport Vantrel\nQtObject { property var session: VantrelAdminApp.session;"
                  " property var toast: VantrelAdminApp.toast }",
                  QUrl());
    std::unique_ptr<QObject> services(reach.create());
    if (!services)
        qWarning().noquote() << reach.errorString();
    return services;
}
} // namespace

/// The composition root and the root view, without a back end.
class TestAppRoot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An older sign-in item holding a password goes at start-up, before any screen reads it.
    void startupRemovesLegacyCredentials_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        // clang-format off
        QTest::newRow("with a password") << R"({"username":"vendor","password":"vendor123"})" << false;
        QTest::newRow("name only") << R"({"username":"vendor"})" << true;
        // clang-format on
    }
    void startupRemovesLegacyCredentials()
    {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const Settings settings = testSettings();
        const KeychainStore keychain(settings.keychainService);
        runTask(keychain.save(stored, credentialsItem));

        VantrelAdminApp app(settings, UserDefaults(dir.filePath(QStringLiteral("d.ini"))));
        QCOMPARE(APIClient::shared(), app.client());
        QTRY_VERIFY(app.startupCleanupDone());
        const std::optional<QString> after = runTask(keychain.read(credentialsItem));
        QCOMPARE(after, kept ? std::optional<QString>(stored) : std::nullopt);
        runTask(keychain.remove(credentialsItem));
    }

    // The mark served is the file's own image, in the form a texture is made from.
    void markImagesServeTheFilesOfEachScheme_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("expected");
        const QString light = QStringLiteral(":/assets/AppMark.png");
        const QString dark = QStringLiteral(":/assets/AppMark-dark.png");
        // clang-format off
        QTest::newRow("light, as stored") << "light" << QSize() << light << QSize(264, 264);
        QTest::newRow("dark, at its own size") << "dark" << QSize(264, 264) << dark << QSize(264, 264);
        QTest::newRow("dark, scaled to fit") << "dark" << QSize(100, 50) << dark << QSize(50, 50);
        QTest::newRow("unknown scheme") << "sepia" << QSize() << QString() << QSize(0, 0);
        // clang-format on
    }
    void markImagesServeTheFilesOfEachScheme()
    {
        QFETCH(QString, id);
        QFETCH(QSize, requested);
        QFETCH(QString, file);
        QFETCH(QSize, expected);
        AppMarkImages provider;
        QSize size(-2, -2);
        const QImage image = provider.requestImage(id, &size, requested);
        QCOMPARE(size, expected);
        QCOMPARE(image.size(), expected);
        if (file.isEmpty()) {
            QVERIFY(image.isNull());
            return;
        }
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        QImage stored(file);
        QVERIFY(!stored.isNull());
        stored = stored.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (expected == stored.size())
            QCOMPARE(image, stored);
        else
            QCOMPARE(image, stored.scaled(expected, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    // Each phase builds its screen afresh; a shell still fading out is gone before the next one appears.
    void rootViewFollowsThePhase()
    {
        QTemporaryDir dir;
        VantrelAdminApp app(testSettings(), UserDefaults(dir.filePath(QStringLiteral("d.ini"))));
        SessionStore *session = app.session();
        session->setPhase(SessionStore::Phase::SignedOut); // decided: no bootstrap runs
        QQmlApplicationEngine engine;
        QQuickWindow *window = app.load(engine);
        QVERIFY(window);
        QCOMPARE(currentName(window), QStringLiteral("loginView"));

        session->setPhase(SessionStore::Phase::SignedIn);
        QCOMPARE(currentName(window), QStringLiteral("mainShell"));
        QPointer<QQuickItem> firstShell = currentScreen(window);
        QVERIFY(quickfind::item(firstShell.data(), QStringLiteral("dashboardView")));

        session->setPhase(SessionStore::Phase::SignedOut);
        QCOMPARE(currentName(window), QStringLiteral("loginView"));
        QVERIFY(firstShell);               // fading out ...
        QVERIFY(!firstShell->isEnabled()); // ... and no longer taking input

        session->setPhase(SessionStore::Phase::SignedIn);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!firstShell);
        QCOMPARE(currentName(window), QStringLiteral("mainShell"));

        // Left alone, a leaving screen goes when its fade ends.
        QPointer<QQuickItem> secondShell = currentScreen(window);
        session->setPhase(SessionStore::Phase::SignedOut);
        QTRY_VERIFY_WITH_TIMEOUT(!secondShell, 3000);
        const auto stage = quickfind::item(window, QStringLiteral("phaseStage"));
        QTRY_COMPARE(stage->childItems().size(), 1);
    }

    // A check that ended before the window was made: the launch still starts on the splash and fades from it.
    void launchStartsOnTheSplashWhenThePhaseIsDecided_data()
    {
        QTest::addColumn<SessionStore::Phase>("phase");
        QTest::addColumn<QString>("screen");
        // clang-format off
        QTest::newRow("signed out") << SessionStore::Phase::SignedOut << QStringLiteral("loginView");
        QTest::newRow("signed in") << SessionStore::Phase::SignedIn << QStringLiteral("mainShell");
        // clang-format on
    }

    void launchStartsOnTheSplashWhenThePhaseIsDecided()
    {
        QFETCH(SessionStore::Phase, phase);
        QFETCH(QString, screen);
        QTemporaryDir dir;
        VantrelAdminApp app(testSettings(), UserDefaults(dir.filePath(QStringLiteral("d.ini"))));
        app.session()->setPhase(phase);
        QQmlApplicationEngine engine;
        QQuickWindow *window = app.load(engine);
        QVERIFY(window);
        QCOMPARE(currentName(window), screen);
        QPointer<QQuickItem> splash = quickfind::item(window, QStringLiteral("bootSplash"));
        QVERIFY(splash);
        QVERIFY(!splash->isEnabled());
        QCOMPARE(currentScreen(window)->opacity(), 0.0);
        QTRY_VERIFY_WITH_TIMEOUT(!splash, 3000);
        QTRY_COMPARE(currentScreen(window)->opacity(), 1.0);
    }

    // The window compiled on the loader thread is made from the event loop, never inside the call, and shows
    // the same screens as one loaded at once.
    void asynchronousLoadHandsOverTheWindowLater()
    {
        QTemporaryDir dir;
        VantrelAdminApp app(testSettings(), UserDefaults(dir.filePath(QStringLiteral("d.ini"))));
        app.session()->setPhase(SessionStore::Phase::SignedOut); // decided: no bootstrap runs
        QQmlApplicationEngine engine;
        std::unique_ptr<QQuickWindow> window;
        bool called = false;
        app.loadAsync(engine, [&](std::unique_ptr<QQuickWindow> made) {
            called = true;
            window = std::move(made);
        });
        QVERIFY(!called);
        QTRY_VERIFY(called);
        QVERIFY(window);
        // The window's screens reach the app's own services.
        const std::unique_ptr<QObject> services = servicesInQml(engine);
        QVERIFY(services);
        QCOMPARE(services->property("session").value<SessionStore *>(), app.session());
        QCOMPARE(services->property("toast").value<ToastCenter *>(), app.toast());
        QCOMPARE(currentName(window.get()), QStringLiteral("loginView"));
        app.session()->setPhase(SessionStore::Phase::SignedIn);
        QCOMPARE(currentName(window.get()), QStringLiteral("mainShell"));
        window.reset();
    }

    // A screen tested without the app reaches the services the test installed; an app installs its own while
    // it lives and leaves none behind.
    void screensReachTheInstalledServices()
    {
        QTemporaryDir dir;
        const Settings settings = testSettings();
        APIClient client(settings);
        SessionStore session(&client, KeychainStore(settings.keychainService),
                             UserDefaults(dir.filePath(QStringLiteral("d.ini"))));
        ToastCenter toast;
        SessionStore::setShared(&session);
        ToastCenter::setShared(&toast);
        {
            QQmlEngine engine;
            VantrelAdminApp::setUpEngine(engine);
            const std::unique_ptr<QObject> services = servicesInQml(engine);
            QVERIFY(services);
            QCOMPARE(services->property("session").value<SessionStore *>(), &session);
            QCOMPARE(services->property("toast").value<ToastCenter *>(), &toast);
        }
        {
            VantrelAdminApp app(settings, UserDefaults(dir.filePath(QStringLiteral("app.ini"))));
            QCOMPARE(SessionStore::shared(), app.session());
            QCOMPARE(ToastCenter::shared(), app.toast());
        }
        QCOMPARE(SessionStore::shared(), nullptr);
    }

    // The toast overlay is built only once the splash has gone; a toast shown before then still appears.
    void toastShownDuringTheSplashAppearsWithTheFirstScreen()
    {
        QTemporaryDir dir;
        VantrelAdminApp app(testSettings(), UserDefaults(dir.filePath(QStringLiteral("d.ini"))));
        QQmlApplicationEngine engine;
        QQuickWindow *window = app.load(engine);
        QVERIFY(window);
        QCOMPARE(currentName(window), QStringLiteral("bootSplash"));
        app.toast()->show(QStringLiteral("会话已过期，请重新登录"), ToastStyle::Error);

        app.session()->setPhase(SessionStore::Phase::SignedOut);
        QCOMPARE(currentName(window), QStringLiteral("loginView"));
        // The overlay's card sits in the window's overlay layer as soon as it is made, before the loader
        // hands it the toast center: wait for the text, not only for the item.
        const auto shownText = [window] {
            const QQuickItem *text = quickfind::item(window, QStringLiteral("toastText"));
            return text ? text->property("text").toString() : QString();
        };
        QTRY_COMPARE(shownText(), QStringLiteral("会话已过期，请重新登录"));
    }
};

QTEST_MAIN(TestAppRoot)
#include "tst_approot.moc"
