#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// The tabs of the shell, in their order. The raw values are the names the rest of the app uses; the
/// shell (MainShell.qml) gives each its screen by value.
namespace AppTab {
Q_NAMESPACE
QML_ELEMENT

enum Value { Dashboard, Instances, Cards, Security, Billing };
Q_ENUM_NS(Value)

/// Every tab in display order.
[[nodiscard]] const QList<Value> &allCases();
[[nodiscard]] QString rawValue(Value tab);
/// Exactly the raw values of the tabs, case-sensitive; none for any other text.
[[nodiscard]] std::optional<Value> fromRaw(const QString &raw);
[[nodiscard]] QString title(Value tab);
[[nodiscard]] QString symbol(Value tab);
} // namespace AppTab
