// The bare Qt Quick window the start-up benchmark compares the app with. With VANTREL_FIRST_FRAME_EXIT set it
// prints the steady-clock time in ns of its first frame and quits, as the app does for its sign-in screen.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <atomic>
#include <chrono>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/BareWindow/bench_startup_bare.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (window && qEnvironmentVariableIsSet("VANTREL_FIRST_FRAME_EXIT")) {
        static std::atomic_bool reported{false};
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [] {
                if (reported.exchange(true))
                    return;
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("first-frame-ns %lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
                std::fflush(stdout);
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    }
    return app.exec();
}
