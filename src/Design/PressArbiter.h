#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

class QQuickItem;
class QQuickWindow;
class PressArbiter;

/**
 * Marks an item as a control of the kit (Press.face: what it shows and does). The arbiter watches it: a press
 * lands on it only once it has stood still, shown the same face, for the press window.
 */
class Press : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Press is an attached property")
    QML_ATTACHED(Press)
    /// What the control shows and does (its text, its symbol, its action): a new face is a new control.
    Q_PROPERTY(QString face READ face WRITE setFace NOTIFY faceChanged)

public:
    explicit Press(QObject *parent);
    ~Press() override;

    static Press *qmlAttachedProperties(QObject *object) { return new Press(object); }

    [[nodiscard]] QString face() const { return m_face; }
    void setFace(const QString &face);

    /// A press of the control that does not come as an event (an accessibility action): runs `activated`
    /// through the arbiter, or nothing when it refuses the press.
    Q_INVOKABLE bool activate();

Q_SIGNALS:
    void faceChanged();
    void activated();

private:
    QString m_face;
};

/**
 * One rule for every press of every window: a double tap is one intent. A press is refused when it lands on a
 * control whose write (a hold taken while that control's press was delivered) still runs or ended less than
 * Window ago, or when it comes less than Window after the press before it, on a control that lies where that
 * press came down and that appeared, moved in its list or page, changed its face, or whose list gave its rows
 * anew since (what the first tap of a double tap brought under the finger). Every other press goes through. Presses come as the windows' events
 * (mouse, touch, Return/Enter/Space to the focused item); a refused press reaches no item at all.
 */
class PressArbiter : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds Window{500};

    /// A write's hold on the control whose press started it: the control refuses presses while it lives and
    /// for Window after. Move-only; released when it goes.
    class Hold
    {
    public:
        Hold() = default;
        Hold(Hold &&other) noexcept { *this = std::move(other); }
        Hold &operator=(Hold &&other) noexcept;
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
        ~Hold() { release(); }
        void release();

    private:
        friend class PressArbiter;
        QPointer<QObject> m_control;
        bool m_live = false;
    };

    static PressArbiter &instance();

    /// Off, every press goes through and no hold binds (tests show what fails without the rule).
    static void setEnabled(bool on);
    [[nodiscard]] static bool isEnabled();

    /// The hold of a write that starts now: bound to the control whose press is being delivered, if any.
    [[nodiscard]] static Hold hold();
    /// No hold lives and the last one ended more than Window ago.
    [[nodiscard]] static bool writesQuiet();
    /// Whether a press of `control` would go through now.
    [[nodiscard]] bool admits(QObject *control);
    /// Whether a press at the item's centre would go through now.
    [[nodiscard]] bool takesPressOn(QQuickItem *item);
    /// Whether the control at the item's centre has stood still, unchanged, for the press window (its writes
    /// aside): a person's finger does not land on a button the moment it shows.
    [[nodiscard]] bool standsStill(QQuickItem *item);

    /// Delivers `press` as a press of `control`: holds taken meanwhile are the control's. False, and nothing
    /// run, when the rule refuses it.
    bool deliver(QObject *control, const std::function<void()> &press);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class Press;
    struct Look {
        bool visible = false;
        QRectF place;
        QString face;
        bool operator==(const Look &) const = default;
    };
    struct Control {
        QPointer<QQuickItem> item;
        Press *press = nullptr;
        Look look;
        /// When it last appeared or changed (nowMs).
        qint64 changedAt = 0;
        int writes = 0;
        QDeadlineTimer writtenUntil;
    };

    PressArbiter() = default;
    void watch(QQuickItem *item, Press *press);
    void forget(QObject *item);
    void faceChanged(QQuickItem *item);
    void watchWindow(QQuickWindow *window);
    void frame(QQuickWindow *window);
    Control *controlOf(QObject *object);
    /// The control a press at that point of the window is for: the watched item above it, or none.
    QObject *controlAt(QQuickWindow *window, QPointF scenePoint);
    QObject *controlFor(QQuickItem *item);
    [[nodiscard]] static Look lookOf(const QQuickItem *item, const Press *press);
    /// Brings the control's look up to date: true when it is inside a window of its own now.
    bool restless(Control &control);
    /// The same, its writes aside.
    bool changing(Control &control);
    QObject *controlAtCentre(QQuickItem *item);
    void released(QObject *control);
    bool deliverEvent(QQuickWindow *window, QEvent *event, QObject *control);

    QHash<QObject *, Control> m_controls;
    QSet<QObject *> m_windows;
    QPointer<QObject> m_current;
    /// An event this arbiter delivers itself: it passes.
    bool m_passing = false;
    /// Per point id: the control a press went to (kept for its release), or a refused press (swallowed).
    QHash<int, QPointer<QObject>> m_pressed;
    QSet<int> m_refused;
    /// Where and when the last press came down (nowMs); none yet.
    qint64 m_lastPressAt = -1;
    QPointF m_lastPressPos;
    QPointer<QQuickWindow> m_lastPressWindow;
};
