// Renders every screen listed in screens.txt at 390 x 844, in light and dark, into PNG files.
//
//   vantrel-screens [--out DIR] [--list FILE] [NAME...]
//
// Each line of the list is "<name> <qml file relative to the list> [settle ms]"; '#' starts a comment.
// Names given on the command line pick a subset. Prints the path of every PNG it writes.

#include "ScreenBackend.h"

#include "ScreenFixtures.h"
#include "Typography.h"
#include "APIClient.h"
#include "VantrelAdminApp.h"
#include <QQmlContext>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickView>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

struct Entry {
    QString name;
    QString file;
    // Kept when the list line has no third column.
    int settleMs = 900;
};

// Callers must tell failure by `error`, not by an empty result: a list holding nothing but
// comments is also empty and sets no error. One malformed line discards the entries read before
// it.
QList<Entry> readList(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return {};
    }
    const QDir base = QFileInfo(path).absoluteDir();
    QList<Entry> entries;
    QTextStream in(&f);
    int lineNo = 0;
    while (!in.atEnd()) {
        ++lineNo;
        QString line = in.readLine();
        // The cut is made at the first '#' anywhere in the line, so neither a name nor a path can
        // contain one.
        if (const qsizetype hash = line.indexOf(u'#'); hash >= 0)
            line.truncate(hash);
        // Only spaces separate columns, and runs of them count as one, so a path cannot contain a
        // space.
        const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        if (parts.size() < 2) {
            *error = QStringLiteral("%1:%2: expected \"<name> <file> [settle ms]\"").arg(path).arg(lineNo);
            return {};
        }
        Entry e{parts[0], base.absoluteFilePath(parts[1])};
        // Text that is not a number gives 0, and settle(0) returns without processing events.
        if (parts.size() > 2)
            e.settleMs = parts[2].toInt();
        entries.append(e);
    }
    return entries;
}

// Lets timers and animations run for `ms` without blocking them.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents does not deliver deferred deletes, so objects released with deleteLater
        // are destroyed here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Builds a new client, engine and view for each picture, so nothing in them carries over from one
// scheme to the next. The declaration order matters: on return the view and its screen go first,
// while the fixtures, engine and client still exist.
bool render(const Entry &entry, const QString &scheme, const QString &outPath, QString *error)
{
    // Palette reads the forced scheme when each engine creates it.
    qputenv("VANTREL_COLOR_SCHEME", scheme.toUtf8());
    // A gallery without a back end of its own still loads: against the build's address, as the app would.
    APIClient client(Settings::fromBuild());
    APIClient::setShared(&client);
    QQmlEngine engine;
    VantrelAdminApp::setUpEngine(engine);
    ScreenFixtures fixtures;
    // Set before the source loads, so that a gallery's first bindings already find it.
    engine.rootContext()->setContextProperty(QStringLiteral("screenFixtures"), &fixtures);
    QQuickView view(&engine, nullptr);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(390, 844);
    // Shows through wherever the screen paints nothing itself.
    view.setColor(scheme == QLatin1String("dark") ? QColor(0x08090A) : QColor(0xF5F5F7));
    view.setSource(QUrl::fromLocalFile(entry.file));
    // A local file loads synchronously, so the status can be judged right after setSource.
    if (view.status() != QQuickView::Ready) {
        QStringList messages;
        for (const QQmlError &e : view.errors())
            messages << e.toString();
        *error = messages.join(u'\n');
        return false;
    }
    view.show();
    settle(entry.settleMs);
    const QImage image = view.grabWindow();
    if (image.isNull() || !image.save(outPath)) {
        *error = QStringLiteral("cannot write %1").arg(outPath);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // The platform plugin is chosen when QGuiApplication is constructed, so the default must be in
    // the environment by then. A value the caller has set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Rendering on the CPU needs no graphics driver. The choice has to come before the first Quick
    // window exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The style must be chosen before any QML that imports Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication app(argc, argv);
    Typography::apply();
    qmlRegisterType<ScreenBackend>("VantrelScreens", 1, 0, "ScreenBackend");

    QCommandLineParser parser;
    parser.addOption({QStringLiteral("out"), QStringLiteral("folder of the PNG files"), QStringLiteral("dir"),
                      QStringLiteral("build/screens")});
    parser.addOption({QStringLiteral("list"), QStringLiteral("the list of screens"), QStringLiteral("file"),
                      QStringLiteral(VANTREL_SCREENS_DIR "/screens.txt")});
    parser.addPositionalArgument(QStringLiteral("name"), QStringLiteral("screens to render (default: all)"));
    parser.addHelpOption();
    parser.process(app);

    QString error;
    const QList<Entry> entries = readList(parser.value(QStringLiteral("list")), &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const QStringList wanted = parser.positionalArguments();
    const QDir out(parser.value(QStringLiteral("out")));
    QDir().mkpath(out.absolutePath());

    int failures = 0;
    int rendered = 0;
    for (const Entry &entry : entries) {
        if (!wanted.isEmpty() && !wanted.contains(entry.name))
            continue;
        // Each scheme is a picture of its own: an entry named "cards" gives cards-light.png and
        // cards-dark.png and adds two to the counters. A failure is reported and counted, and the
        // loop goes on.
        for (const QString &scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
            const QString path = out.absoluteFilePath(QStringLiteral("%1-%2.png").arg(entry.name, scheme));
            if (render(entry, scheme, path, &error)) {
                std::printf("%s\n", qPrintable(path));
                ++rendered;
            } else {
                std::fprintf(stderr, "%s (%s): %s\n", qPrintable(entry.name), qPrintable(scheme), qPrintable(error));
                ++failures;
            }
            // Piped output is buffered, so without the flush the paths could appear long after the
            // error lines, or be lost in a crash.
            std::fflush(stdout);
        }
    }
    if (rendered == 0 && failures == 0) {
        std::fprintf(stderr, "no screen matched\n");
        return 2;
    }
    // Exit code 1 means at least one picture failed, even if others were written; 2 is kept for an
    // unreadable list or no match.
    return failures == 0 ? 0 : 1;
}
