#include "SheetHandOff.h"

#include <QTimer>

SheetHandOff::SheetHandOff(QObject *parent) : QObject(parent) {}

void SheetHandOff::setDelay(int ms)
{
    if (ms == m_delay)
        return;
    m_delay = ms;
    Q_EMIT delayChanged();
}

void SheetHandOff::after(int ms, std::function<void()> action)
{
    // The timer's context is this object: what is still due goes with it.
    QTimer::singleShot(ms, this, std::move(action));
}
