#pragma once

#include "PressArbiter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <algorithm>

/// Finding and pressing items of a loaded QML scene in tests. Items made by a Loader or a Repeater are not
/// QObject children of what holds them, so the search walks the visual tree.
namespace quickfind {

/// The first item named `name` at or below `root`, visible ones first; null when there is none.
inline QQuickItem *item(QQuickItem *root, const QString &name, bool visibleOnly = false)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && (!visibleOnly || root->isVisible()))
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = item(child, name, visibleOnly))
            return found;
    }
    return nullptr;
}

inline QQuickItem *item(QQuickWindow *window, const QString &name, bool visibleOnly = false)
{
    return window ? item(window->contentItem(), name, visibleOnly) : nullptr;
}

/// Every item named `name` at or below `root`.
inline QList<QQuickItem *> all(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    if (root->objectName() == name)
        found.append(root);
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        found += all(child, name);
    return found;
}

namespace detail {

inline bool itemsAtRest(const QQuickItem *item)
{
    // A popup is a plain QObject child of the item that declares it; its own item sits in the overlay.
    for (const QObject *child : item->children()) {
        if (child->inherits("QQuickPopup") && child->property("visible").toBool() != child->property("opened").toBool())
            return false;
    }
    if (item->inherits("QQuickFlickable") && item->property("moving").toBool())
        return false;
    const QList<QQuickItem *> children = item->childItems();
    return std::all_of(children.begin(), children.end(), [](const QQuickItem *c) { return itemsAtRest(c); });
}

} // namespace detail

/// True when nothing in the window still moves on its own: no popup (sheet, dialog) is sliding in or out,
/// no list is flicking or settling, and no layout waits for its polish. A tap before that may land on a
/// dimmer or on a row that is still on its way.
inline bool atRest(const QQuickWindow *window)
{
    if (!window || QQuickTest::qIsPolishScheduled(window))
        return false;
    const QQuickItem *root = window->contentItem()->parentItem() ? window->contentItem()->parentItem()
                                                                 : window->contentItem();
    return detail::itemsAtRest(root);
}

/// Waits until a press on the item would be taken: it has stood still, unchanged, for the press window (a
/// person's finger does not land on a button the moment it shows). False when it never did.
inline bool pressable(QQuickItem *target, int timeoutMs = 5000)
{
    return target && QTest::qWaitFor([target] { return PressArbiter::instance().takesPressOn(target); }, timeoutMs);
}

/// A left click at the item's centre, once the control there has stood still and unchanged for the press
/// window, as a person's first tap does (a second tap of a double tap is QTest's own mouseClick).
inline void click(QQuickItem *target)
{
    QTest::qWaitFor([target] { return PressArbiter::instance().standsStill(target); }, 2000);
    QQuickWindow *window = target->window();
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

/// A left click at a point of the window (a tap on the dimmed strip above a sheet, say).
inline void clickAt(QQuickWindow *window, QPointF scenePoint)
{
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, scenePoint.toPoint());
}

/// A finger held still at `at` (the item's own coordinates) until `taken` holds, then lifted; false when the
/// hold was never taken. QTest's delays only stamp the events, so a timed press never reaches a hold timer.
template<typename Taken> inline bool longPress(QQuickItem *target, QPointF at, Taken taken, int timeoutMs = 5000)
{
    QQuickWindow *window = target->window();
    const QPoint point = target->mapToScene(at).toPoint();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, point);
    const bool held = QTest::qWaitFor(taken, timeoutMs);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, point);
    return held;
}

/// A finger's drag from one scene point to another in `steps` moves 16 ms apart, as a swipe is.
inline void drag(QQuickWindow *window, QPointF from, QPointF to, int steps = 12)
{
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(window, (from + (to - from) * (double(i) / steps)).toPoint(), 16);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to.toPoint(), 16);
}

/// A swipe down by `distance` that starts `fromTop` below the item's top edge (a sheet's grabber strip).
inline void swipeDown(QQuickItem *target, qreal distance, qreal fromTop = 12)
{
    const QPointF start = target->mapToScene(QPointF(target->width() / 2, fromTop));
    drag(target->window(), start, start + QPointF(0, distance));
}

/// Types `text` into the window's focused item one character at a time, as a keyboard does (any script).
inline void keys(QQuickWindow *window, const QString &text)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, width);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
        QCoreApplication::sendEvent(window, &press);
        QCoreApplication::sendEvent(window, &release);
        QCoreApplication::processEvents();
        i += width;
    }
}

/// Taps the field to give it focus, as a finger does, then types `text` key by key.
inline void type(QQuickItem *field, const QString &text)
{
    click(field);
    keys(field->window(), text);
}

} // namespace quickfind
