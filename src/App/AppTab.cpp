/*
 * Keeps the text of each tab in one constant table and answers the lookups from it, so a tab's raw
 * value, title and symbol cannot drift apart between functions.
 */
#include "AppTab.h"

#include "CaseTable.h"

namespace AppTab {

namespace {
struct Row {
    Value tab;
    const char16_t *raw;
    const char16_t *title;
    const char16_t *symbol;
};

// A new enumerator needs a row here too; MainShellController takes its default order from
// allCases().
constexpr Row rows[] = {
    {Dashboard, u"dashboard", u"总览", u"square.grid.2x2"},
    {Instances, u"instances", u"实例", u"shippingbox"},
    {Cards, u"cards", u"卡密", u"key"},
    {Security, u"security", u"安全", u"shield.lefthalf.filled"},
    {Billing, u"billing", u"续费", u"creditcard"},
};

using Tabs = CaseTable::Lookups<rows>;

const Row &row(Value tab) { return Tabs::row(tab); }
} // namespace

const QList<Value> &allCases() { return Tabs::allCases(); }

QString rawValue(Value tab) { return Tabs::rawValue(tab); }

std::optional<Value> fromRaw(const QString &raw) { return Tabs::fromRaw(raw); }

QString title(Value tab) { return CaseTable::text(row(tab).title); }

QString symbol(Value tab) { return CaseTable::text(row(tab).symbol); }

} // namespace AppTab
