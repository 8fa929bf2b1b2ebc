#include "VantrelAdminApp.h"

#include "APIClient.h"
#include "AppMarkImages.h"
#include "DeviceIdentity.h"
#include "LinkOpener.h"
#include "Logging.h"
#include "Notifications.h"
#include "SafeLink.h"
#include "SessionStore.h"
#include "ToastCenter.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>

namespace {
QPointer<VantrelAdminApp> &currentSlot()
{
    static QPointer<VantrelAdminApp> app;
    return app;
}
} // namespace

VantrelAdminApp::VantrelAdminApp(const Settings &settings, UserDefaults defaults, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    if (QCoreApplication::applicationVersion().isEmpty())
        QCoreApplication::setApplicationVersion(settings.appVersion);

    m_client = new APIClient(settings, this);
    APIClient::setShared(m_client);

    // The first screen waits on the session check's read of the saved cookies: the queue is held until that
    // read is handed in (startSessionCheck), or else until the event loop first runs, so that it goes first.
    m_launchHold.emplace();
    QMetaObject::invokeMethod(
        this, [this] { m_launchHold.reset(); }, Qt::QueuedConnection);

    const KeychainStore keychain(settings.keychainService);
    // Its read is queued ahead of every other but the session check's; the sign-in screen, shown only after
    // the session probe, applies the same rule itself should it still find such an item.
    removeLegacyCredentials();
    m_session = new SessionStore(m_client, keychain, std::move(defaults), this);
    m_toast = new ToastCenter(this);
    connect(&Notifications::instance(), &Notifications::refreshFailed, m_toast,
            [toast = m_toast](const QString &text) { toast->show(text, ToastStyle::Error); });
    SessionStore::setShared(m_session);
    ToastCenter::setShared(m_toast);

    const Settings allowSettings = settings;
    LinkOpener::setAllowCheck([allowSettings](const QUrl &url) { return SafeLink::allowed(url, allowSettings); });

    currentSlot() = this;
}

VantrelAdminApp::~VantrelAdminApp()
{
    m_lifetime.end();
    if (currentSlot() == this)
        currentSlot() = nullptr;
    // The client, the session store and the toast center are children, and each uninstalls itself as it goes.
}

VantrelAdminApp::VantrelAdminApp(Bare) : m_cleanupDone(true), m_sessionCheckStarted(true) {}

SessionStore *VantrelAdminApp::sharedSessionForQml() const { return SessionStore::shared(); }

ToastCenter *VantrelAdminApp::sharedToastForQml() const { return ToastCenter::shared(); }

QCoro::Task<> VantrelAdminApp::removeLegacyCredentials()
{
    const LifetimeToken alive = m_lifetime.token();
    const KeychainStore keychain(m_settings.keychainService);
    const QString item = QString::fromLatin1(CredentialVault::ItemName);
    const std::optional<QString> text = co_await keychain.read(item);
    if (text && text->contains(QLatin1String("\"password\"")))
        co_await keychain.remove(item);
    if (!alive)
        co_return;
    m_cleanupDone = true;
    Q_EMIT startupCleanupFinished();
}

void VantrelAdminApp::startSessionCheck()
{
    // A session whose phase is already decided (a test's) has nothing to check.
    if (!m_sessionCheckStarted && m_session->phase() == SessionStore::Phase::Checking) {
        m_sessionCheckStarted = true;
        m_session->bootstrap();
    }
    m_launchHold.reset();
}

namespace {
const QUrl &windowUrl()
{
    static const QUrl url(QStringLiteral("qrc:/qt/qml/Vantrel/App/AppWindow.qml"));
    return url;
}

/// The sign-in screen, which the root view builds from this file when the check fails.
const QUrl &signInUrl()
{
    static const QUrl url(QStringLiteral("qrc:/qt/qml/Vantrel/Features/Login/LoginView.qml"));
    return url;
}

/// Compiles the sign-in screen's file on the engine's loader thread, so that the root view finds it ready
/// when the check fails. The engine keeps the compiled file.
void compileSignInAhead(QQmlEngine &engine)
{
    (void)new QQmlComponent(&engine, signInUrl(), QQmlComponent::Asynchronous, &engine);
}
} // namespace

void VantrelAdminApp::prepare(QQmlEngine &engine)
{
    startSessionCheck();
    setUpEngine(engine);
}

void VantrelAdminApp::setUpEngine(QQmlEngine &engine)
{
    // Qt 6.4 does not search the resource root of the app's QML module by itself.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    AppMarkImages::install(engine);
}

QQuickWindow *VantrelAdminApp::load(QQmlApplicationEngine &engine)
{
    prepare(engine);
    engine.load(windowUrl());
    compileSignInAhead(engine);
    const QList<QObject *> roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constLast());
}

void VantrelAdminApp::loadAsync(QQmlEngine &engine, std::function<void(std::unique_ptr<QQuickWindow>)> ready)
{
    prepare(engine);
    auto *component = new QQmlComponent(&engine, windowUrl(), QQmlComponent::Asynchronous, &engine);
    auto finish = [alive = m_lifetime.token(), component, ready = std::move(ready), &engine] {
        component->deleteLater();
        // Before the window is made: the check can end first, and the root view would then compile the file
        // here as it is made.
        if (component->isReady())
            compileSignInAhead(engine);
        QObject *made = alive && component->isReady() ? component->create() : nullptr;
        for (const QQmlError &error : component->errors())
            qCWarning(lcApp).noquote() << error.toString();
        auto *window = qobject_cast<QQuickWindow *>(made);
        if (!window)
            delete made;
        ready(std::unique_ptr<QQuickWindow>(window));
    };
    if (component->isLoading())
        connect(component, &QQmlComponent::statusChanged, component, std::move(finish), Qt::SingleShotConnection);
    else
        QMetaObject::invokeMethod(component, std::move(finish), Qt::QueuedConnection);
}

VantrelAdminApp *VantrelAdminApp::current() { return currentSlot(); }

VantrelAdminApp *VantrelAdminApp::create(QQmlEngine *, QJSEngine *)
{
    VantrelAdminApp *app = current();
    if (!app)
        return new VantrelAdminApp(Bare{}); // the engine owns it
    QJSEngine::setObjectOwnership(app, QJSEngine::CppOwnership);
    return app;
}
