/*
 * Maps each tab to its raw value, label and superadmin flag through CaseTable lookups over one
 * constant table.
 */
#include "AdminOpsTab.h"

#include "CaseTable.h"

namespace AdminOpsTab {

namespace {
struct Row {
    Value tab;
    const char16_t *raw;
    const char16_t *label;
    bool superadminOnly;
};

// These rows repeat the AdminOpsSection table entry for entry, yet each namespace reads only its
// own copy, so an edit here does not change the sections AdminOpsController offers.
constexpr Row rows[] = {
    {SubAccounts, u"subAccounts", u"子账号", false},
    {VerifyLogs, u"verifyLogs", u"验证日志", false},
    {Orders, u"orders", u"订阅订单", true},
    {Tenants, u"tenants", u"租户管理", true},
    {Redemption, u"redemption", u"兑换码", true},
    {Monitor, u"monitor", u"系统监控", true},
    {DeviceBlacklist, u"deviceBlacklist", u"设备黑名单", true},
};

using Sections = CaseTable::Lookups<rows>;

const Row &row(Value tab) { return Sections::row(tab); }
} // namespace

const QList<Value> &allCases() { return Sections::allCases(); }

QString rawValue(Value tab) { return Sections::rawValue(tab); }

std::optional<Value> fromRaw(const QString &raw) { return Sections::fromRaw(raw); }

QString label(Value tab) { return CaseTable::text(row(tab).label); }

bool superadminOnly(Value tab) { return row(tab).superadminOnly; }

} // namespace AdminOpsTab
