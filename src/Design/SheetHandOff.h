#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

/**
 * The hand-off from a sheet that is closing to what comes after it (the next sheet, a confirmation): the
 * action runs once the first sheet has slid away, on a timer of this object, so a screen that goes away
 * drops whatever is still due. A screen's state object owns one and hands it every delayed step.
 */
class SheetHandOff : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a screen state owns its hand-off")
    /// How long a closing sheet gets before the next step (ms).
    Q_PROPERTY(int delay READ delay WRITE setDelay NOTIFY delayChanged)

public:
    /// A sheet's closing slide and a little margin.
    static constexpr int DefaultDelay = 380;

    explicit SheetHandOff(QObject *parent = nullptr);

    [[nodiscard]] int delay() const { return m_delay; }
    void setDelay(int ms);

    /// Runs `action` after delay().
    void after(std::function<void()> action) { after(m_delay, std::move(action)); }
    /// Runs `action` after `ms` (a step with its own pace).
    void after(int ms, std::function<void()> action);

Q_SIGNALS:
    void delayChanged();

private:
    int m_delay = DefaultDelay;
};
