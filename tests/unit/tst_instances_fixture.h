#pragma once

#include "APIClient.h"
#include "QuickFind.h"
#include "ScreenHarness.h"
#include "SessionStore.h"
#include "TlsTestServer.h"
#include "ToastCenter.h"
#include "VantrelAdminApp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <functional>
#include <memory>

/**
 * One feature screen of the instances area in a 390 × 844 window, with the application's own services (its
 * toast centre, its client) against a scripted back end answered per "METHOD path". The tests press, swipe
 * and type on it as a person does.
 */
class ScreenFixture
{
public:
    using Handler = std::function<Reply(const RecordedRequest &)>;

    ScreenFixture()
    {
        server = std::make_unique<TlsTestServer>();
        server->setHandler([this](const RecordedRequest &request) {
            const QByteArray key = request.method + ' ' + request.path();
            return routes.contains(key) ? routes.value(key)(request) : Reply::json(R"({"msg": "unscripted"})", 500);
        });
        Settings settings = testSettings(*server);
        settings.keychainService = QStringLiteral("com.vantrel.test.instances.screen.")
                                   + QUuid::createUuid().toString(QUuid::WithoutBraces);
        app = std::make_unique<VantrelAdminApp>(settings, UserDefaults(dir.filePath(QStringLiteral("defaults.ini"))));
        app->client()->restoreCookies({{QStringLiteral("csrf_token"), QStringLiteral("tok"), std::nullopt}});
        screenharness::recordToasts(app->toast(), &toasts);
        app->session()->setPhase(SessionStore::Phase::SignedIn);
    }

    ~ScreenFixture()
    {
        window.reset();
        engine.reset();
        app.reset();
        server.reset();
    }

    [[nodiscard]] bool ready() const { return server->isReady(); }

    /// Shows `screen` (QML of one item, filling the window) and returns whether it was built.
    bool show(const QByteArray &screen)
    {
        QString error;
        window = screenharness::showWindow(engine, screen, QSize(390, 844), &error);
        if (!window)
            qWarning("%s", qPrintable(error));
        return window != nullptr;
    }

    void json(const QByteArray &methodAndPath, const QByteArray &body, int status = 200)
    {
        routes.insert(methodAndPath, [body, status](const RecordedRequest &) { return Reply::json(body, status); });
    }

    [[nodiscard]] int count(const QByteArray &method, const QByteArray &path) const
    {
        return int(server->requestsTo(method, path).size());
    }
    [[nodiscard]] QList<RecordedRequest> sent(const QByteArray &method, const QByteArray &path) const
    {
        return server->requestsTo(method, path);
    }
    /// Every request but the reads of `listPath`.
    [[nodiscard]] int writes(const QByteArray &listPath) const
    {
        int n = 0;
        for (const RecordedRequest &r : server->requests())
            n += !(r.method == "GET" && r.path() == listPath);
        return n;
    }

    /// Answers the held replies once the n-th request of that method and path has arrived.
    bool releaseAfter(const QByteArray &method, const QByteArray &path, int n)
    {
        if (!QTest::qWaitFor([&] { return count(method, path) >= n; }, 5000))
            return false;
        server->releaseHeld();
        return true;
    }

    /// A visible item anywhere in the window, sheets included.
    [[nodiscard]] QQuickItem *find(const QString &name) const { return quickfind::item(window.get(), name, true); }
    [[nodiscard]] QString textOf(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }

    /// Waits until no sheet slides and no list moves.
    [[nodiscard]] bool settle() const
    {
        return QTest::qWaitFor([this] { return quickfind::atRest(window.get()); }, 10000);
    }

    /// Taps the visible item once everything is at rest.
    bool tap(const QString &name)
    {
        QQuickItem *item = nullptr;
        if (!QTest::qWaitFor([&] { return (item = find(name)) != nullptr; }, 5000) || !settle()) {
            qWarning("cannot tap %s", qPrintable(name));
            return false;
        }
        quickfind::click(item);
        return true;
    }

    /// Taps the kit field (or a plain field) and types the text key by key after what it holds.
    bool type(QQuickItem *field, const QString &text)
    {
        QQuickItem *input = quickfind::item(field, QStringLiteral("fieldInput"), true);
        if (!input)
            input = quickfind::item(field, QStringLiteral("fieldArea"), true);
        if (!input)
            input = field;
        if (!settle())
            return false;
        quickfind::type(input, text);
        return input->hasActiveFocus();
    }
    bool type(const QString &name, const QString &text)
    {
        QQuickItem *field = find(name);
        return field && type(field, text);
    }
    /// What the kit field holds.
    [[nodiscard]] QString fieldText(const QString &name) const
    {
        QQuickItem *field = find(name);
        QQuickItem *input = field ? quickfind::item(field, QStringLiteral("fieldInput"), true) : nullptr;
        if (field && !input)
            input = quickfind::item(field, QStringLiteral("fieldArea"), true);
        return input ? input->property("text").toString() : field ? field->property("text").toString() : QString();
    }

    /// A tap on the dimmed strip at the top of the window, above any sheet.
    void tapAbove() const { quickfind::clickAt(window.get(), QPointF(195, 12)); }
    /// A swipe down from the top of the sheet that holds the visible item.
    void swipeSheetDown(const QString &itemInSheet) const
    {
        QQuickItem *item = find(itemInSheet);
        QQuickItem *sheet = item;
        while (sheet && sheet->parentItem() && !sheet->parentItem()->inherits("QQuickOverlay"))
            sheet = sheet->parentItem();
        if (!sheet)
            return;
        // From the grabber where the sheet draws one, as a thumb starts a swipe.
        QQuickItem *grabber = quickfind::item(sheet, QStringLiteral("sheetGrabber"), true);
        if (!grabber)
            grabber = quickfind::item(sheet, QStringLiteral("maintenanceGrabber"), true);
        const qreal fromTop = grabber ? grabber->mapToItem(sheet, QPointF(0, grabber->height() / 2)).y() : 12;
        quickfind::swipeDown(sheet, 300, fromTop);
    }

    /// Texts of the visible items below `root` that read `text`.
    [[nodiscard]] static int visibleTexts(QQuickItem *root, const QString &text)
    {
        if (!root || !root->isVisible())
            return 0;
        int n = root->property("text").toString() == text ? 1 : 0;
        for (QQuickItem *child : root->childItems())
            n += visibleTexts(child, text);
        return n;
    }

    QTemporaryDir dir;
    std::unique_ptr<TlsTestServer> server;
    std::unique_ptr<VantrelAdminApp> app;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QMap<QByteArray, Handler> routes;
    QStringList toasts; ///< "<style>:<text>" of each toast shown
};
