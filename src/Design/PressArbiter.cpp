#include "PressArbiter.h"

#include "RowListModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QPointerEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <utility>

namespace {

bool g_enabled = true;
/// Every hold together: how many live, and when the last one ended.
int g_liveHolds = 0;
QDeadlineTimer g_holdsQuietAt;

QDeadlineTimer windowFromNow() { return QDeadlineTimer(PressArbiter::Window, Qt::PreciseTimer); }

/// How far from the first tap of a double tap the second may land, in scene points.
constexpr qreal FingerReach = 24;

/// Milliseconds on a monotonic clock.
qint64 nowMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

bool isFlickableContent(const QQuickItem *item)
{
    const QQuickItem *parent = item->parentItem();
    return parent && parent->inherits("QQuickFlickable")
           && parent->property("contentItem").value<QQuickItem *>() == item;
}

/// Where the item sits in the page or list that holds it: scrolling moves no control, a reload that moves
/// rows does.
QRectF placeOf(const QQuickItem *item)
{
    const QRectF own(0, 0, item->width(), item->height());
    for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        if (isFlickableContent(up))
            return item->mapRectToItem(up, own);
    }
    return item->mapRectToScene(own);
}

/// A list of the list base around the item gave its rows anew within the window (its delegates now show
/// other rows).
bool listGivenAnew(const QQuickItem *item)
{
    for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        if (!up->inherits("QQuickItemView"))
            continue;
        if (const auto *rows = qobject_cast<const RowListModel *>(up->property("model").value<QObject *>());
            rows && rows->rowsGivenAnew())
            return true;
    }
    return false;
}

/// The topmost item at the point that takes presses or is a watched control (children above their parent,
/// higher z above lower, later siblings above earlier ones).
QQuickItem *pressableAt(QQuickItem *item, QPointF scenePoint, const QHash<QObject *, bool> &watched)
{
    if (!item->isVisible() || !item->isEnabled())
        return nullptr;
    const bool inside = item->contains(item->mapFromScene(scenePoint));
    if (item->clip() && !inside)
        return nullptr;
    // Topmost first: later siblings above earlier ones, then by z.
    QList<QQuickItem *> children = item->childItems();
    std::reverse(children.begin(), children.end());
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() > b->z(); });
    for (QQuickItem *child : std::as_const(children)) {
        if (QQuickItem *found = pressableAt(child, scenePoint, watched))
            return found;
    }
    // The popups' overlay takes presses only to close a popup; it lets the others through.
    if (inside && !item->inherits("QQuickOverlay")
        && (item->acceptedMouseButtons() != Qt::NoButton || item->acceptTouchEvents() || watched.value(item)))
        return item;
    return nullptr;
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return true;
    default: return false;
    }
}

bool isActivationKey(const QKeyEvent *key, const QQuickItem *focus)
{
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return true;
    case Qt::Key_Space:
        // A space typed into a field is text, not a press.
        return !(focus && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit")));
    default: return false;
    }
}

/// One id per finger and per mouse, across both kinds of device.
int pointKey(QPointerEvent *event)
{
    const int id = event->pointCount() > 0 ? event->point(0).id() : 0;
    return event->isSinglePointEvent() ? -1 - id : id;
}

} // namespace

// ---- Press ----

Press::Press(QObject *parent) : QObject(parent)
{
    if (auto *item = qobject_cast<QQuickItem *>(parent))
        PressArbiter::instance().watch(item, this);
}

Press::~Press()
{
    if (parent())
        PressArbiter::instance().forget(parent());
}

void Press::setFace(const QString &face)
{
    if (face == m_face)
        return;
    m_face = face;
    if (auto *item = qobject_cast<QQuickItem *>(parent()))
        PressArbiter::instance().faceChanged(item);
    Q_EMIT faceChanged();
}

bool Press::activate()
{
    return PressArbiter::instance().deliver(parent(), [this] { Q_EMIT activated(); });
}

// ---- PressArbiter ----

PressArbiter &PressArbiter::instance()
{
    static auto *arbiter = new PressArbiter; // lives as long as the process: windows and items go first
    return *arbiter;
}

void PressArbiter::setEnabled(bool on) { g_enabled = on; }

bool PressArbiter::isEnabled() { return g_enabled; }

PressArbiter::Hold PressArbiter::hold()
{
    Hold hold;
    hold.m_live = true;
    ++g_liveHolds;
    PressArbiter &self = instance();
    if (g_enabled && self.m_current) {
        if (Control *control = self.controlOf(self.m_current)) {
            ++control->writes;
            hold.m_control = self.m_current;
        }
    }
    return hold;
}

bool PressArbiter::writesQuiet() { return g_liveHolds == 0 && g_holdsQuietAt.hasExpired(); }

PressArbiter::Hold &PressArbiter::Hold::operator=(Hold &&other) noexcept
{
    if (this != &other) {
        release();
        m_control = std::exchange(other.m_control, nullptr);
        m_live = std::exchange(other.m_live, false);
    }
    return *this;
}

void PressArbiter::Hold::release()
{
    if (!std::exchange(m_live, false))
        return;
    --g_liveHolds;
    g_holdsQuietAt = windowFromNow();
    if (QObject *control = std::exchange(m_control, nullptr))
        instance().released(control);
}

void PressArbiter::released(QObject *object)
{
    const auto found = m_controls.find(object);
    if (found == m_controls.end())
        return;
    found->writes = std::max(0, found->writes - 1);
    found->writtenUntil = windowFromNow();
}

void PressArbiter::watch(QQuickItem *item, Press *press)
{
    Control &control = m_controls[item];
    control.item = item;
    control.press = press;
    control.look = lookOf(item, press);
    control.changedAt = nowMs(); // it has just appeared
    connect(item, &QObject::destroyed, this, [this, item] { forget(item); });
    connect(item, &QQuickItem::visibleChanged, this, [this, item] { faceChanged(item); });
    connect(item, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) { watchWindow(window); });
    watchWindow(item->window());
}

void PressArbiter::forget(QObject *item)
{
    m_controls.remove(item);
    if (m_current == item)
        m_current = nullptr;
}

void PressArbiter::faceChanged(QQuickItem *item)
{
    if (Control *control = controlOf(item))
        restless(*control);
}

void PressArbiter::watchWindow(QQuickWindow *window)
{
    if (!window || m_windows.contains(window))
        return;
    if (m_windows.isEmpty())
        QCoreApplication::instance()->installEventFilter(this);
    m_windows.insert(window);
    connect(window, &QQuickWindow::afterAnimating, this, [this, window] { frame(window); });
    connect(window, &QObject::destroyed, this, [this, window] { m_windows.remove(window); });
}

void PressArbiter::frame(QQuickWindow *window)
{
    for (Control &control : m_controls) {
        if (control.item && control.item->window() == window)
            restless(control);
    }
}

PressArbiter::Control *PressArbiter::controlOf(QObject *object)
{
    if (!object)
        return nullptr;
    const auto found = m_controls.find(object);
    if (found != m_controls.end())
        return &*found;
    // A pressable outside the kit: only its writes are weighed.
    Control &control = m_controls[object];
    control.item = qobject_cast<QQuickItem *>(object);
    if (control.item)
        control.look = lookOf(control.item, nullptr);
    connect(object, &QObject::destroyed, this, [this, object] { forget(object); });
    return &control;
}

PressArbiter::Look PressArbiter::lookOf(const QQuickItem *item, const Press *press)
{
    return Look{item->isVisible(), placeOf(item), press ? press->face() : QString()};
}

bool PressArbiter::changing(Control &control)
{
    if (control.item && control.press) {
        const Look now = lookOf(control.item, control.press);
        if (!(now == control.look)) {
            control.look = now;
            control.changedAt = nowMs();
        }
    }
    // Only the second tap of a double tap lands on what changed under the finger: a control that now lies
    // where the press before, less than the window ago, came down, and that changed since.
    if (m_lastPressAt < 0 || nowMs() - m_lastPressAt >= Window.count() || !control.item
        || control.item->window() != m_lastPressWindow)
        return false;
    const QRectF area = control.item->mapRectToScene(QRectF(0, 0, control.item->width(), control.item->height()));
    if (!area.adjusted(-FingerReach, -FingerReach, FingerReach, FingerReach).contains(m_lastPressPos))
        return false;
    return control.changedAt >= m_lastPressAt || (control.press && listGivenAnew(control.item));
}

bool PressArbiter::restless(Control &control)
{
    const bool changed = changing(control);
    return changed || control.writes > 0 || !control.writtenUntil.hasExpired();
}

bool PressArbiter::admits(QObject *object)
{
    if (!g_enabled || !object)
        return true;
    const auto found = m_controls.find(object);
    return found == m_controls.end() || !restless(*found);
}

QObject *PressArbiter::controlAtCentre(QQuickItem *item)
{
    if (!item->window())
        return item;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QObject *control = controlAt(item->window(), centre);
    return control ? control : item;
}

bool PressArbiter::takesPressOn(QQuickItem *item) { return !item || admits(controlAtCentre(item)); }

bool PressArbiter::standsStill(QQuickItem *item)
{
    if (!g_enabled || !item)
        return true;
    const auto found = m_controls.find(controlAtCentre(item));
    return found == m_controls.end() || !changing(*found);
}

bool PressArbiter::deliver(QObject *control, const std::function<void()> &press)
{
    if (!admits(control))
        return false;
    if (g_enabled)
        controlOf(control);
    const QPointer<QObject> outer = std::exchange(m_current, control);
    press();
    m_current = outer;
    return true;
}

QObject *PressArbiter::controlFor(QQuickItem *item)
{
    for (QQuickItem *up = item; up; up = up->parentItem()) {
        const auto found = m_controls.constFind(up);
        if (found != m_controls.cend() && found->press)
            return up;
    }
    return nullptr;
}

QObject *PressArbiter::controlAt(QQuickWindow *window, QPointF scenePoint)
{
    QHash<QObject *, bool> watched;
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        if (it->press && it->item && it->item->window() == window)
            watched.insert(it.key(), true);
    }
    QQuickItem *hit = pressableAt(window->contentItem(), scenePoint, watched);
    return hit ? controlFor(hit) : nullptr;
}

bool PressArbiter::deliverEvent(QQuickWindow *window, QEvent *event, QObject *control)
{
    // Delivered here, through the window's own filters (a popup's among them), so that what the press starts
    // is known to come from it.
    const QPointer<QObject> outer = std::exchange(m_current, control);
    const bool passing = std::exchange(m_passing, true);
    QCoreApplication::sendEvent(window, event);
    m_passing = passing;
    m_current = outer;
    return true;
}

bool PressArbiter::eventFilter(QObject *watched, QEvent *event)
{
    // Every event of the process comes here first (an application filter runs before the windows' own):
    // only the input events of the windows with controls are looked at.
    if (!g_enabled || m_passing || !isInput(event->type()) || !m_windows.contains(watched))
        return false;
    auto *window = static_cast<QQuickWindow *>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin: {
        auto *pointer = static_cast<QPointerEvent *>(event);
        if (pointer->pointCount() == 0)
            return false;
        const int key = pointKey(pointer);
        if (m_refused.contains(key)) {
            event->accept();
            return true;
        }
        QObject *control = controlAt(window, pointer->point(0).scenePosition());
        const bool refused = control && !admits(control);
        m_lastPressAt = nowMs();
        m_lastPressPos = pointer->point(0).scenePosition();
        m_lastPressWindow = window;
        if (refused) {
            m_refused.insert(key);
            event->accept();
            return true;
        }
        deliverEvent(window, event, control);
        if (!control) {
            // A pressable outside the kit: the item that took the press, weighed by its writes.
            auto *grabber = qobject_cast<QQuickItem *>(pointer->exclusiveGrabber(pointer->point(0)));
            if (grabber && !admits(grabber)) {
                pointer->setExclusiveGrabber(pointer->point(0), nullptr);
                m_refused.insert(key);
                return true;
            }
            control = grabber;
        }
        m_pressed.insert(key, control);
        return true;
    }
    case QEvent::MouseMove:
    case QEvent::TouchUpdate: {
        auto *pointer = static_cast<QPointerEvent *>(event);
        if (m_refused.contains(pointKey(pointer))) {
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd: {
        auto *pointer = static_cast<QPointerEvent *>(event);
        const int key = pointKey(pointer);
        if (m_refused.remove(key)) {
            event->accept();
            return true;
        }
        return deliverEvent(window, event, m_pressed.take(key));
    }
    case QEvent::TouchCancel:
        m_refused.clear();
        m_pressed.clear();
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        QQuickItem *focus = window->activeFocusItem();
        if (!isActivationKey(key, focus))
            return false;
        QObject *control = focus ? controlFor(focus) : nullptr;
        if (!control)
            control = focus;
        const int id = -1000 - key->key();
        if (event->type() == QEvent::KeyPress && !m_refused.contains(id) && control && !admits(control))
            m_refused.insert(id);
        if (m_refused.contains(id)) {
            if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat())
                m_refused.remove(id);
            event->accept();
            return true;
        }
        return deliverEvent(window, event, control);
    }
    default: return false;
    }
}
