#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// How a toast looks: the icon and colour it carries.
namespace ToastStyle {
Q_NAMESPACE
QML_ELEMENT
enum Value { Success, Info, Error };
Q_ENUM_NS(Value)
} // namespace ToastStyle

/// One shown toast; two items are the same toast exactly when their ids match.
struct ToastItem {
    QUuid id;
    QString text;
    ToastStyle::Value style = ToastStyle::Info;

    friend bool operator==(const ToastItem &a, const ToastItem &b) { return a.id == b.id; }
};

/// The one toast presenter: a new toast replaces the shown one at once, and the latest toast hides
/// `hideDelay` ms after it was shown. Main thread only. Every screen model reaches the run's one through
/// shared(); the composition root installs it, a test its own.
class ToastCenter : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool shown READ isShown NOTIFY itemChanged)
    Q_PROPERTY(QString text READ text NOTIFY itemChanged)
    Q_PROPERTY(ToastStyle::Value style READ style NOTIFY itemChanged)
    Q_PROPERTY(QString itemId READ itemId NOTIFY itemChanged)
    Q_PROPERTY(int hideDelay READ hideDelay WRITE setHideDelay NOTIFY hideDelayChanged)

public:
    static constexpr int DefaultHideDelay = 2400;

    explicit ToastCenter(QObject *parent = nullptr);

    /// The installed center; one made on first use when none is (it is never released).
    [[nodiscard]] static ToastCenter *shared();
    /// Installs `center` (null uninstalls); a destroyed center uninstalls itself.
    static void setShared(ToastCenter *center);

    /// Shows `text` (an empty text shows the icon alone) and restarts the hide delay.
    Q_INVOKABLE void show(const QString &text, ToastStyle::Value style);

    [[nodiscard]] const std::optional<ToastItem> &item() const { return m_item; }
    [[nodiscard]] bool isShown() const { return m_item.has_value(); }
    [[nodiscard]] QString text() const { return m_item ? m_item->text : QString(); }
    [[nodiscard]] ToastStyle::Value style() const { return m_item ? m_item->style : ToastStyle::Info; }
    [[nodiscard]] QString itemId() const { return m_item ? m_item->id.toString(QUuid::WithoutBraces) : QString(); }

    /// Milliseconds a toast stays; tests shorten it.
    [[nodiscard]] int hideDelay() const { return m_hideDelay; }
    void setHideDelay(int ms);

Q_SIGNALS:
    void itemChanged();
    void hideDelayChanged();

private:
    void hide();

    std::optional<ToastItem> m_item;
    QTimer m_hideTimer;
    int m_hideDelay = DefaultHideDelay;
};
