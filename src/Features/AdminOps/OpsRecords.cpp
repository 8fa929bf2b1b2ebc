/*
 * Turns the back end's JSON objects into plain row records and answers, role by role, what their
 * list rows show. Where a record has a fromJson(), it reads the fields once through the tolerant
 * readers. After that, data() derives titles, flags and kinds from the stored fields each time it
 * is asked, so no derived value is kept that could go stale. A role of the enum needs its entry in
 * roleNames() as well as its case in data(), unless it is a state role, which data() leaves to the
 * list.
 */
#include "OpsRecords.h"

#include "Formatters.h"
#include "Lenient.h"

namespace {
/// "<name> (#<id>)"
QString titleOf(const QString &name, qint64 id) { return name + QStringLiteral(" (#%1)").arg(id); }
} // namespace

OpsSubAccount OpsSubAccount::fromJson(const QJsonObject &o)
{
    // The braces fill the members by position, so this order must match the declaration: id,
    // username, isActive.
    return {intFromTrimmedDigits(o, u"id"), textOrJson(o, u"username"), boolFromYesOrOn(o, u"is_active")};
}

QHash<int, QByteArray> OpsSubAccount::roleNames()
{
    // The two state roles are named here although data() has no case for them: without a name a
    // QML delegate could not bind to them.
    return {{TitleRole, "title"},           {UsernameRole, "username"},       {ActiveRole, "active"},
            {StatusTextRole, "statusText"}, {ToggleLabelRole, "toggleLabel"}, {HasIdRole, "hasId"},
            {SwitchingRole, "switching"},   {DeletingRole, "deleting"}};
}

QVariant OpsSubAccount::data(int role) const
{
    switch (role) {
    // Username bob with id 7 gives "bob (#7)". titleOf() puts the id into the suffix before
    // joining, so a "%1" inside a username stays as it is.
    case TitleRole: return titleOf(username, id);
    case UsernameRole: return username;
    case ActiveRole: return isActive;
    case StatusTextRole: return isActive ? QStringLiteral("正常") : QStringLiteral("已禁用");
    // Names the action the button would take, so it is the opposite of the status text: an active
    // account reads 正常 and offers 停用.
    case ToggleLabelRole: return isActive ? QStringLiteral("停用") : QStringLiteral("启用");
    // False for a missing or unreadable id, so the row can hide writes that would have no target.
    case HasIdRole: return id != 0;
    default: return {};
    }
}

OpsGrantableInstance OpsGrantableInstance::fromJson(const QJsonObject &o)
{
    // Filled by position as well: id, then name.
    return {intFromTrimmedDigits(o, u"id"), textOrJson(o, u"name")};
}

QHash<int, QByteArray> OpsGrantableInstance::roleNames()
{
    return {{NameRole, "name"}, {SelectedRole, "selected"}, {HasIdRole, "hasId"}};
}

QVariant OpsGrantableInstance::data(int role) const
{
    // SelectedRole falls through to the invalid QVariant, since the selection is no part of the
    // record.
    switch (role) {
    case NameRole: return name;
    case HasIdRole: return id != 0;
    default: return {};
    }
}

OpsVerifyLog OpsVerifyLog::fromJson(const QJsonObject &o)
{
    // Filled by member name, so the fields can be reordered in the struct without changing what is
    // read here. The JSON keys differ from the members in places: reason comes from
    // "reason_display".
    OpsVerifyLog log;
    log.id = intFromTrimmedDigits(o, u"id");
    log.result = textOrJson(o, u"result");
    log.outcomeLabel = textOrJson(o, u"outcome_label");
    log.softwareName = textOrJson(o, u"software_name");
    log.timestamp = textOrJson(o, u"timestamp");
    log.reason = textOrJson(o, u"reason_display");
    log.cardKeyMasked = textOrJson(o, u"card_key_masked");
    log.ip = textOrJson(o, u"ip");
    return log;
}

QHash<int, QByteArray> OpsVerifyLog::roleNames()
{
    // There is no hasId role here and the raw result is not exposed; a row learns of it only
    // through passed.
    return {{PassedRole, "passed"},
            {OutcomeLabelRole, "outcomeLabel"},
            {SoftwareNameRole, "softwareName"},
            {TimeRole, "time"},
            {ReasonRole, "reason"},
            {KeyLineRole, "keyLine"},
            {IpRole, "ip"}};
}

QVariant OpsVerifyLog::data(int role) const
{
    switch (role) {
    case PassedRole: return passed();
    case OutcomeLabelRole: return outcomeLabel;
    case SoftwareNameRole: return softwareName;
    // Formatted on each read. The record keeps the text as sent, so comparing two records compares
    // the raw timestamps.
    case TimeRole: return DateFormatterHelper::dateTime(timestamp);
    case ReasonRole: return reason;
    // The labels stay when the values are empty: with neither key nor IP the line reads "卡: ·
    // IP:".
    case KeyLineRole: return QStringLiteral("卡:") + cardKeyMasked + QStringLiteral(" · IP:") + ip;
    case IpRole: return ip;
    default: return {};
    }
}

OpsOrder OpsOrder::fromJson(const QJsonObject &o)
{
    // Display texts and raw values are read side by side: status drives the logic in data(), while
    // statusLabel is only shown.
    OpsOrder order;
    order.id = intFromTrimmedDigits(o, u"id");
    order.orderNo = textOrJson(o, u"order_no_display");
    order.outTradeNo = textOrJson(o, u"out_trade_no");
    order.amount = textOrJson(o, u"amount_display");
    order.status = textOrJson(o, u"status");
    order.statusLabel = textOrJson(o, u"status_label");
    order.ownerUsername = textOrJson(o, u"owner_username");
    order.ownerId = intFromTrimmedDigits(o, u"owner_id");
    order.planLabel = textOrJson(o, u"plan_label");
    order.providerLabel = textOrJson(o, u"provider_label");
    order.paidAt = textOrJson(o, u"paid_at");
    order.createdAt = textOrJson(o, u"created_at");
    return order;
}

QHash<int, QByteArray> OpsOrder::roleNames()
{
    // outTradeNo has no role, so a row cannot show it, yet it still counts when two orders are
    // compared.
    return {{SelectedRole, "selected"},
            {OrderNoRole, "orderNo"},
            {AmountRole, "amount"},
            {PaidRole, "paid"},
            {MetaRole, "meta"},
            {MetaPartsRole, "metaParts"},
            {StatusLabelRole, "statusLabel"},
            {StatusKindRole, "statusKind"},
            {HasIdRole, "hasId"}};
}

QStringList OpsOrder::metaParts() const
{
    const QString owner = orDefault(ownerUsername, u'#' + QString::number(ownerId));
    // The list has four entries in every case, with empty ones kept, so a reader can rely on
    // positions. The time shown is that of the payment, or of the creation for an order without
    // one.
    return {owner, planLabel, providerLabel, DateFormatterHelper::dateTime(orDefault(paidAt, createdAt))};
}

QVariant OpsOrder::data(int role) const
{
    switch (role) {
    case OrderNoRole: return orderNo;
    case AmountRole: return amount;
    case PaidRole: return status == u"paid";
    // An empty part still gets its separators, so a missing plan leaves two dots in a row.
    case MetaRole: return metaParts().join(QStringLiteral(" · "));
    case MetaPartsRole: return metaParts();
    case StatusLabelRole: return statusLabel;
    // Only the two known states pass through; another status, say "closed", gives an empty kind
    // while its label is still shown. The || binds tighter than the ?:, so both comparisons belong
    // to the condition.
    case StatusKindRole: return status == u"paid" || status == u"pending" ? status : QString();
    case HasIdRole: return id != 0;
    default: return {};
    }
}

OpsTenant OpsTenant::fromJson(const QJsonObject &o)
{
    // The two limits stay text, so a missing limit ("") remains distinct from a limit of "0"; the
    // count and the days left are numbers, where missing reads as 0.
    OpsTenant tenant;
    tenant.id = intFromTrimmedDigits(o, u"id");
    tenant.username = textOrJson(o, u"username");
    tenant.isActive = boolFromYesOrOn(o, u"is_active");
    tenant.subActive = boolFromYesOrOn(o, u"sub_active");
    tenant.softwareLimit = textOrJson(o, u"software_limit");
    tenant.dailyCardLimit = textOrJson(o, u"daily_card_limit");
    tenant.softwareCount = intFromTrimmedDigits(o, u"software_count");
    tenant.subDaysLeft = intFromTrimmedDigits(o, u"sub_days_left");
    return tenant;
}

QHash<int, QByteArray> OpsTenant::roleNames()
{
    return {{TitleRole, "title"},        {DetailRole, "detail"},
            {PillTextRole, "pillText"},  {PillKindRole, "pillKind"},
            {ActiveRole, "active"},      {EditingRole, "editing"},
            {HasIdRole, "hasId"},        {AdjustingRole, "adjusting"},
            {BanningRole, "banning"},    {SavingQuotasRole, "savingQuotas"},
            {ResettingRole, "resetting"}};
}

QString OpsTenant::pillKind() const
{
    // The ban is tested first and wins: a banned tenant whose subscription still runs is "banned",
    // not "active".
    if (!isActive)
        return QStringLiteral("banned");
    return subActive ? QStringLiteral("active") : QStringLiteral("expired");
}

QVariant OpsTenant::data(int role) const
{
    switch (role) {
    case TitleRole: return titleOf(username, id);
    case DetailRole:
        // A count of 2, no software limit, a daily limit of "50" and 12 days left give "实例: 2/5 ·
        // 日发卡: 50 · 剩余: 12天". The 5 and the 100 are display fallbacks only and are not written to
        // the record. One arg() call with four texts replaces all places in a single pass, so a
        // "%" in a value is not expanded again.
        return QStringLiteral("实例: %1/%2 · 日发卡: %3 · 剩余: %4天")
            .arg(QString::number(softwareCount), orDefault(softwareLimit, QStringLiteral("5")),
                 orDefault(dailyCardLimit, QStringLiteral("100")), QString::number(subDaysLeft));
    // The text is derived from pillKind(), so it cannot disagree with PillKindRole. The last
    // branch takes whatever is neither banned nor active, so a new kind would read 已到期 until it
    // gets its own branch.
    case PillTextRole: {
        const QString kind = pillKind();
        return kind == u"banned"   ? QStringLiteral("已封禁")
               : kind == u"active" ? QStringLiteral("订阅有效")
                                   : QStringLiteral("已到期");
    }
    case PillKindRole: return pillKind();
    case ActiveRole: return isActive;
    case HasIdRole: return id != 0;
    default: return {};
    }
}

OpsRedemptionCode OpsRedemptionCode::fromJson(const QJsonObject &o)
{
    // Filled by position: id, code, status. Both texts come from the same reader, so swapping them
    // would still compile.
    return {intFromTrimmedDigits(o, u"id"), textOrJson(o, u"code"), textOrJson(o, u"status")};
}

QHash<int, QByteArray> OpsRedemptionCode::roleNames()
{
    return {{CodeRole, "code"}, {UsedRole, "used"}, {HasIdRole, "hasId"}, {DeletingRole, "deleting"}};
}

QVariant OpsRedemptionCode::data(int role) const
{
    switch (role) {
    case CodeRole: return code;
    // An exact, case-sensitive match; a missing or unfamiliar status counts as not used.
    case UsedRole: return status == u"used";
    case HasIdRole: return id != 0;
    default: return {};
    }
}

OpsBlacklistEntry OpsBlacklistEntry::fromJson(const QJsonObject &o)
{
    // Filled by position: the middle value, "device_fp", becomes fingerprint.
    return {intFromTrimmedDigits(o, u"id"), textOrJson(o, u"device_fp"), textOrJson(o, u"reason")};
}

QHash<int, QByteArray> OpsBlacklistEntry::roleNames()
{
    return {{FingerprintRole, "fingerprint"},
            {ReasonLineRole, "reasonLine"},
            {HasIdRole, "hasId"},
            {RemovingRole, "removing"}};
}

QVariant OpsBlacklistEntry::data(int role) const
{
    switch (role) {
    case FingerprintRole: return fingerprint;
    // The prefix is shown even when the reason is empty.
    case ReasonLineRole: return QStringLiteral("原因：") + reason;
    case HasIdRole: return id != 0;
    default: return {};
    }
}

// Neither id nor a state role exists for these rows, so a table row offers no action.
QHash<int, QByteArray> OpsTableSize::roleNames() { return {{NameRole, "name"}, {SizeRole, "size"}}; }

QVariant OpsTableSize::data(int role) const
{
    // Both values are passed on as stored; size is already text and gets no unit here.
    switch (role) {
    case NameRole: return name;
    case SizeRole: return size;
    default: return {};
    }
}
