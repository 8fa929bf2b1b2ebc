#include "ToastCenter.h"

#include <QPointer>

namespace {
QPointer<ToastCenter> &sharedSlot()
{
    static QPointer<ToastCenter> center;
    return center;
}
} // namespace

ToastCenter::ToastCenter(QObject *parent) : QObject(parent)
{
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &ToastCenter::hide);
}

ToastCenter *ToastCenter::shared()
{
    if (!sharedSlot()) {
        // One fallback for the run, held here so that a center installed over it does not strand it.
        static ToastCenter *const fallback = new ToastCenter;
        sharedSlot() = fallback;
    }
    return sharedSlot();
}

void ToastCenter::setShared(ToastCenter *center) { sharedSlot() = center; }

void ToastCenter::show(const QString &text, ToastStyle::Value style)
{
    // Only the latest toast's hide may run, so a replacing toast keeps its full delay.
    m_hideTimer.stop();
    m_item = ToastItem{QUuid::createUuid(), text, style};
    Q_EMIT itemChanged();
    m_hideTimer.start(m_hideDelay);
}

void ToastCenter::setHideDelay(int ms)
{
    ms = qMax(0, ms);
    if (ms == m_hideDelay)
        return;
    m_hideDelay = ms;
    Q_EMIT hideDelayChanged();
}

void ToastCenter::hide()
{
    if (!m_item)
        return;
    m_item.reset();
    Q_EMIT itemChanged();
}
