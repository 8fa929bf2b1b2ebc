#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// The five tabs of the shell, in their order. The raw values are the names the rest of the app uses.
namespace AppTab {
Q_NAMESPACE
QML_ELEMENT

enum Value { Dashboard, Instances, Cards, Security, Billing };
Q_ENUM_NS(Value)

/// Every tab in display order.
[[nodiscard]] const QList<Value> &allCases();
[[nodiscard]] QString rawValue(Value tab);
/// Exactly the five raw values, case-sensitive; none for any other text.
[[nodiscard]] std::optional<Value> fromRaw(const QString &raw);
[[nodiscard]] QString title(Value tab);
[[nodiscard]] QString symbol(Value tab);
/// The tab's screen, a QML file of the app's module given from the module's root.
[[nodiscard]] QString page(Value tab);
} // namespace AppTab
