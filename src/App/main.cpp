#include "APIClient.h"
#include "AppMarkImages.h"
#include "Palette.h"
#include "SessionStore.h"
#include "Settings.h"
#include "Typography.h"
#include "VantrelAdminApp.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

/// For the start-up benchmark only (VANTREL_FIRST_FRAME_EXIT set): prints the steady-clock time in ns of the
/// first frame that shows the sign-in screen, then quits. Frames are swapped on the render thread.
void reportFirstSignInFrame(QQuickWindow *window, SessionStore *session)
{
    struct State {
        std::atomic_bool signInBuilt{false};
        std::atomic_bool signInSynced{false};
        std::atomic_bool reported{false};
    };
    const auto state = std::make_shared<State>();
    state->signInBuilt = session->phase() == SessionStore::Phase::SignedOut;
    // The root view builds the sign-in screen in the same phase change, before the next frame syncs.
    QObject::connect(session, &SessionStore::phaseChanged, window, [state, session] {
        if (session->phase() == SessionStore::Phase::SignedOut)
            state->signInBuilt = true;
    });
    QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [state] {
            if (state->signInBuilt)
                state->signInSynced = true;
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [state] {
            if (!state->signInSynced || state->reported.exchange(true))
                return;
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("first-frame-ns %lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

} // namespace

int main(int argc, char *argv[])
{
    // The font configuration loads on a thread of its own while the rest starts.
    Typography::prepare();
    QGuiApplication app(argc, argv);
    // The splash shows the mark: it decodes on a thread of its own while the window compiles.
    AppMarkImages::preload(Palette::startsDark());
    const Settings settings = Settings::fromBuild();
    // The TLS library and configuration load on a thread of their own while the rest starts.
    APIClient::prepareTls(settings.extraCaFile);
    QCoreApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QCoreApplication::setApplicationName(QStringLiteral("VantrelAdmin"));
    QCoreApplication::setApplicationVersion(settings.appVersion);
    // The secure-storage reads start at once, on the keychain's own thread, and run while the window loads.
    VantrelAdminApp root(settings);
    root.startSessionCheck();
    // What QQuickStyle::setStyle would set, without linking the controls' library into the program.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QQmlApplicationEngine engine;
    std::unique_ptr<QQuickWindow> window; // goes before the engine
    // The window compiles on the engine's loader thread while the fonts load here; it is made from the event
    // loop, so after them.
    root.loadAsync(engine, [&](std::unique_ptr<QQuickWindow> made) {
        window = std::move(made);
        if (!window) {
            QCoreApplication::exit(1);
            return;
        }
        if (qEnvironmentVariableIsSet("VANTREL_FIRST_FRAME_EXIT"))
            reportFirstSignInFrame(window.get(), root.session());
    });
    Typography::apply();
    // Also while the window compiles: the faces of the first screens, then what the splash and the sign-in
    // screen would otherwise make on their way to the screen: their fonts' sizes. The connection for the session
    // check comes last: it waits for the TLS configuration, which loads on its thread meanwhile, and the check
    // itself waits for secure storage, which takes longer.
    Typography::openFaces();
    Typography::warmUp();
    root.client()->preconnect();
    return app.exec();
}
