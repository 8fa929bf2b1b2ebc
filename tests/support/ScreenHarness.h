#pragma once

#include "QuickFind.h"
#include "TlsTestServer.h"
#include "ToastCenter.h"
#include "VantrelAdminApp.h"

#include <QByteArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

/// What the screen tests share: a window holding one screen, the server's request counts and the toasts shown.
namespace screenharness {

inline QString textOf(const QQuickItem *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

inline QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

/// How many recorded requests went to `path`, whatever their method.
inline int requestCount(const TlsTestServer &server, const QByteArray &path)
{
    return int(server.requestsTo(path).size());
}

/// A new engine set up as the app sets up its own, into `engine`; then a shown and exposed Window of `size`
/// holding `content` (QML). Null on failure, with the reason in `error`.
inline std::unique_ptr<QQuickWindow> showWindow(std::unique_ptr<QQmlEngine> &engine, const QByteArray &content,
                                                QSize size, QString *error = nullptr)
{
    engine = std::make_unique<QQmlEngine>();
    VantrelAdminApp::setUpEngine(*engine);
    QQmlComponent component(engine.get());
    component.setData("import QtQuick\nimport QtQuick.Window\nimport Vantrel\nWindow {\n    width: "
                          + QByteArray::number(size.width()) + "; height: " + QByteArray::number(size.height())
                          + "; visible: true\n" + content + "\n}",
                      QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    if (!window) {
        if (error)
            *error = component.errorString();
        return nullptr;
    }
    if (!QTest::qWaitForWindowExposed(window.get())) {
        if (error)
            *error = QStringLiteral("window not exposed");
        return nullptr;
    }
    return window;
}

/// The same for a screen type that fills the window.
inline std::unique_ptr<QQuickWindow> showScreen(std::unique_ptr<QQmlEngine> &engine, const char *type, QSize size,
                                                QString *error = nullptr)
{
    return showWindow(engine, QByteArray(type) + " { anchors.fill: parent }", size, error);
}

/// Appends "style:text" to `out` for each toast shown; a long hide delay keeps one toast from hiding the next.
/// The connection ends with the toast center.
inline void recordToasts(ToastCenter *toast, QStringList *out)
{
    toast->setHideDelay(600000);
    QObject::connect(toast, &ToastCenter::itemChanged, toast, [toast, out] {
        if (toast->isShown())
            out->append(QString::number(int(toast->style())) + u':' + toast->text());
    });
}

/// The parts a screen test holds, and what it asks of them. The toasts outlive the app that records into them.
class ScreenTest : public QObject
{
protected:
    QTemporaryDir m_dir;
    std::unique_ptr<TlsTestServer> m_server;
    QStringList m_toasts; // "style:text"
    std::unique_ptr<VantrelAdminApp> m_app;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    QQuickWindow *window() const { return m_window.get(); }
    QQuickItem *find(const QString &name) const { return quickfind::item(window(), name, true); }
    int countOf(const QByteArray &path) const { return requestCount(*m_server, path); }

    /// The window first: its items still reach the app's services.
    void tearDown()
    {
        m_window.reset();
        m_engine.reset();
        m_app.reset();
        m_server.reset();
    }
};

} // namespace screenharness
