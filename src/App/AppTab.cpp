#include "AppTab.h"

#include "CaseTable.h"

namespace AppTab {

namespace {
struct Row {
    Value tab;
    const char16_t *raw;
    const char16_t *title;
    const char16_t *symbol;
    const char16_t *page;
};

constexpr Row rows[] = {
    {Dashboard, u"dashboard", u"总览", u"square.grid.2x2", u"Features/Dashboard/DashboardView.qml"},
    {Instances, u"instances", u"实例", u"shippingbox", u"Features/Instances/InstancesView.qml"},
    {Cards, u"cards", u"卡密", u"key", u"Features/Cards/CardsView.qml"},
    {Security, u"security", u"安全", u"shield.lefthalf.filled", u"Features/Security/SecurityCenterView.qml"},
    {Billing, u"billing", u"续费", u"creditcard", u"Features/Billing/BillingView.qml"},
};

using Tabs = CaseTable::Lookups<rows>;

const Row &row(Value tab) { return Tabs::row(tab); }
} // namespace

const QList<Value> &allCases() { return Tabs::allCases(); }

QString rawValue(Value tab) { return Tabs::rawValue(tab); }

std::optional<Value> fromRaw(const QString &raw) { return Tabs::fromRaw(raw); }

QString title(Value tab) { return CaseTable::text(row(tab).title); }

QString symbol(Value tab) { return CaseTable::text(row(tab).symbol); }

QString page(Value tab) { return CaseTable::text(row(tab).page); }

} // namespace AppTab
