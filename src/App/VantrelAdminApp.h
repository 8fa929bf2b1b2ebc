#pragma once

#include "DeviceIdentity.h"
#include "LifetimeGuard.h"
#include "SessionStore.h"
#include "ToastCenter.h"
#include "Settings.h"
#include "UserDefaults.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class APIClient;
class QJSEngine;
class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;

/**
 * The composition root: the one client, session store and toast center of a run, made from one Settings
 * value, and the window that shows the root view. It installs the three as the shared ones
 * (APIClient::shared(), SessionStore::shared(), ToastCenter::shared()), which is how C++ reaches them; QML reaches
 * the same as VantrelAdminApp.session and VantrelAdminApp.toast. Nothing hands them down. A test installs
 * its own instead.
 */
class VantrelAdminApp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The installed ones, read when QML first asks (a test installs its own before it loads a screen).
    Q_PROPERTY(SessionStore *session READ sharedSessionForQml CONSTANT)
    Q_PROPERTY(ToastCenter *toast READ sharedToastForQml CONSTANT)

public:
    /// Installs the client as APIClient::shared() and the link allow-list, and starts the start-up clean-up.
    explicit VantrelAdminApp(const Settings &settings, UserDefaults defaults = UserDefaults(),
                             QObject *parent = nullptr);
    ~VantrelAdminApp() override;

    [[nodiscard]] const Settings &settings() const { return m_settings; }
    [[nodiscard]] APIClient *client() const { return m_client; }
    [[nodiscard]] SessionStore *session() const { return m_session; }
    [[nodiscard]] ToastCenter *toast() const { return m_toast; }

    /// Whether the start-up clean-up of secure storage has finished.
    [[nodiscard]] bool startupCleanupDone() const { return m_cleanupDone; }

    /// Starts the session check of this run once; load() does too, so a caller may start it earlier.
    void startSessionCheck();
    /// Starts the session check, then loads the application window into the engine; null when it does not load.
    QQuickWindow *load(QQmlApplicationEngine &engine);
    /// As load(), but the window's QML compiles on the engine's loader thread while the caller goes on. From
    /// the event loop, never before this returns, `ready` gets the window (null when it does not load) and
    /// owns it; it must go before the engine does.
    void loadAsync(QQmlEngine &engine, std::function<void(std::unique_ptr<QQuickWindow>)> ready);

    /// What every engine that loads the app's module needs: the module's import path and the mark's images.
    static void setUpEngine(QQmlEngine &engine);

    /// The app of this run (the last one made that still lives).
    [[nodiscard]] static VantrelAdminApp *current();
    /// For QML: the current app, which QML never owns; without one (a test of one screen), a bare
    /// instance of the engine's own that only reaches the installed services.
    static VantrelAdminApp *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

Q_SIGNALS:
    void startupCleanupFinished();

private:
    struct Bare {};
    explicit VantrelAdminApp(Bare);

    [[nodiscard]] SessionStore *sharedSessionForQml() const;
    [[nodiscard]] ToastCenter *sharedToastForQml() const;
    /// What both loads do first: the session check, and setUpEngine.
    void prepare(QQmlEngine &engine);
    /// An older sign-in item that still holds a password is deleted before anything reads it.
    QCoro::Task<> removeLegacyCredentials();

    /// Ended first thing in the destructor: the start-up work checks it when it resumes.
    LifetimeGuard m_lifetime;
    Settings m_settings;
    APIClient *m_client = nullptr;
    SessionStore *m_session = nullptr;
    ToastCenter *m_toast = nullptr;
    std::optional<KeychainStore::Hold> m_launchHold;
    bool m_cleanupDone = false;
    bool m_sessionCheckStarted = false;
};
