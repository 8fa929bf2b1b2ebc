/*
 * Answers each question about a section (raw value, label, who may see it) from one constant
 * table, through the lookups CaseTable builds over it. The functions hold no state of their own.
 */
#include "AdminOpsSection.h"

#include "CaseTable.h"

namespace AdminOpsSection {

namespace {
struct Row {
    Value tab; // the name CaseTable reads
    const char16_t *raw;
    const char16_t *label;
    bool superadminOnly;
};

// One row per enum value, in the enum's order. A new section needs its row here, because the
// header title, the chip and the superadmin gate are all read from it.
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

const Row &row(Value section) { return Sections::row(section); }
} // namespace

const QList<Value> &allCases() { return Sections::allCases(); }

QString rawValue(Value section) { return Sections::rawValue(section); }

std::optional<Value> fromRaw(const QString &raw) { return Sections::fromRaw(raw); }

QString label(Value section) { return CaseTable::text(row(section).label); }

bool superadminOnly(Value section) { return row(section).superadminOnly; }

} // namespace AdminOpsSection
