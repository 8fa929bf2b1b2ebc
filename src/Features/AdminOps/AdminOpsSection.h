#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// The sections of the operations center, in their order: one table, referred to by value (the center's view
/// finds each section's component by its value). The raw values are what the dashboard names a section by.
namespace AdminOpsSection {
Q_NAMESPACE
QML_ELEMENT

enum Value { SubAccounts, VerifyLogs, Orders, Tenants, Redemption, Monitor, DeviceBlacklist };
Q_ENUM_NS(Value)

/// Every section in display order.
[[nodiscard]] const QList<Value> &allCases();
[[nodiscard]] QString rawValue(Value section);
/// Exactly the raw values of the table, case-sensitive; none for any other text.
[[nodiscard]] std::optional<Value> fromRaw(const QString &raw);
/// The header title and chip text.
[[nodiscard]] QString label(Value section);
/// Offered only to a super-administrator.
[[nodiscard]] bool superadminOnly(Value section);
} // namespace AdminOpsSection
