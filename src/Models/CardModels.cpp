/*
 * Turns the back end's JSON and words for cards into typed values, and those values into the words
 * and labels shown to the user. The two enum namespaces work alike: a switch maps each value to
 * its raw word, and fromRaw searches a list of values through that same switch, so each word is
 * spelled once. Card and CardStatusCounts are built from a JSON value by their fromJson, which
 * first requires an object and then reads field by field through the lenient helpers. Nothing here
 * keeps state between calls.
 */
#include "CardModels.h"

#include "Lenient.h"

namespace CardStatus {

QString rawValue(Value status)
{
    switch (status) {
    case All: return QStringLiteral("all");
    case Unused: return QStringLiteral("unused");
    case Used: return QStringLiteral("used");
    case Expired: return QStringLiteral("expired");
    case Banned: return QStringLiteral("banned");
    }
    // Reached only by a number outside the enum, such as a bad cast. With no default case, a
    // compiler can warn when a new state is left out of the switch.
    return {};
}

std::optional<Value> fromRaw(const QString &raw) { return valueForRaw<Value>(allCases(), rawValue, raw); }

// These are also the candidates fromRaw searches, so a state left out here has a raw word but
// cannot be found by it.
QList<Value> allCases() { return {All, Unused, Used, Expired, Banned}; }

QString label(Value status)
{
    switch (status) {
    case All: return QStringLiteral("全部");
    case Unused: return QStringLiteral("未使用");
    case Used: return QStringLiteral("已使用");
    case Expired: return QStringLiteral("已过期");
    case Banned: return QStringLiteral("已封禁");
    }
    return {};
}

QString colorName(Value status)
{
    switch (status) {
    case All: return QStringLiteral("textSecondary");
    case Unused: return QStringLiteral("positive");
    case Used: return QStringLiteral("info");
    case Expired: return QStringLiteral("caution");
    case Banned: return QStringLiteral("negative");
    }
    return {};
}

} // namespace CardStatus

namespace CardCommand {

namespace {
// The candidates for fromRaw; a new command needs an entry here as well as a case in each switch
// below.
constexpr Value kAll[] = {Activate,  Deactivate, Delete,         BanFirstIP,
                          ResetHWID, SetRemarks, SetUnbindLimit, SetUnbindCount};
}

QString rawValue(Value command)
{
    switch (command) {
    case Activate: return QStringLiteral("activate");
    case Deactivate: return QStringLiteral("deactivate");
    case Delete: return QStringLiteral("delete");
    case BanFirstIP: return QStringLiteral("ban_first_ip");
    case ResetHWID: return QStringLiteral("reset_hwid");
    case SetRemarks: return QStringLiteral("set_remarks");
    case SetUnbindLimit: return QStringLiteral("set_unbind_limit");
    case SetUnbindCount: return QStringLiteral("set_unbind_count");
    }
    return {};
}

std::optional<Value> fromRaw(const QString &raw) { return valueForRaw<Value>(kAll, rawValue, raw); }

QString title(Value command)
{
    switch (command) {
    case Activate: return QStringLiteral("启用卡密");
    case Deactivate: return QStringLiteral("停用卡密");
    case Delete: return QStringLiteral("删除卡密");
    case BanFirstIP: return QStringLiteral("封禁首次 IP");
    case ResetHWID: return QStringLiteral("重置机器码");
    case SetRemarks: return QStringLiteral("批量设置备注");
    case SetUnbindLimit: return QStringLiteral("设置解绑上限");
    case SetUnbindCount: return QStringLiteral("设置已解绑次数");
    }
    return {};
}

QString tintName(Value command)
{
    switch (command) {
    case Activate: return QStringLiteral("mint");
    case Deactivate: return QStringLiteral("amber");
    case Delete: return QStringLiteral("coral");
    case BanFirstIP: return QStringLiteral("amber");
    case ResetHWID: return QStringLiteral("sky");
    case SetRemarks: return QStringLiteral("violet");
    case SetUnbindLimit: return QStringLiteral("sky");
    case SetUnbindCount: return QStringLiteral("sky");
    }
    return {};
}

bool takesValue(Value command)
{
    // A new command counts as taking no value until it is named here.
    return command == SetRemarks || command == SetUnbindLimit || command == SetUnbindCount;
}

} // namespace CardCommand

QString Card::durationLabel() const
{
    // The unit decides before the number is looked at: "permanent" with a value of 30 still gives
    // "永久".
    if (durationUnit == u"permanent" || durationUnit.isEmpty())
        return QStringLiteral("永久");
    // Starts as the raw word, so an unknown unit is shown as sent: 2 and "week" give "2 week".
    QString unit = durationUnit;
    if (durationUnit == u"hour")
        unit = QStringLiteral("小时");
    else if (durationUnit == u"day")
        unit = QStringLiteral("天");
    else if (durationUnit == u"month")
        unit = QStringLiteral("月");
    if (durationValue > 0)
        return QString::number(durationValue) + u' ' + unit;
    // A known unit with a zero or negative value ends here, so 0 and "day" read as permanent.
    return QStringLiteral("永久");
}

// The slice reader of the card export promises the same result as this for each element, so a
// change to how a field is read must be made in both.
Card Card::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "Card");
    Card c;
    c.id = intFromRealText(o, u"id");
    c.key = scalarText(o, u"key");
    c.status = scalarText(o, u"status");
    c.durationUnit = cleanedText(o, u"duration_unit");
    c.durationValue = intFromRealText(o, u"duration_value");
    c.unbindCount = intFromRealText(o, u"unbind_count");
    c.hwid = cleanedText(o, u"hwid");
    c.expireDate = cleanedText(o, u"expire_date");
    c.firstIP = cleanedText(o, u"first_ip");
    c.softwareName = cleanedText(o, u"software");
    c.lastSeenAt = cleanedText(o, u"last_seen_at");
    c.remarks = cleanedText(o, u"remarks");
    c.bannedAt = cleanedText(o, u"banned_at");
    return c;
}

size_t qHash(const Card &c, size_t seed) noexcept
{
    // Takes in the same fields the defaulted operator== compares, so equal cards hash alike; a
    // field that equality ignored would break that.
    return qHashMulti(seed, c.id, c.key, c.status, c.durationUnit, c.durationValue, c.unbindCount, c.hwid, c.expireDate,
                      c.firstIP, c.softwareName, c.lastSeenAt, c.remarks, c.bannedAt);
}

qint64 CardStatusCounts::count(CardStatus::Value status) const
{
    switch (status) {
    case CardStatus::All: return all;
    case CardStatus::Unused: return unused;
    case CardStatus::Used: return used;
    case CardStatus::Expired: return expired;
    case CardStatus::Banned: return banned;
    }
    return 0;
}

CardStatusCounts CardStatusCounts::fromJson(const QJsonValue &value)
{
    const QJsonObject top = requireObject(value, "CardStatusCounts");
    const QJsonValue nested = top.value(u"counts");
    // One object serves all five numbers, with no mixing: given {"counts": {"used": 3}, "banned":
    // 2}, the outer 2 is ignored. A missing or null "counts" selects the top level.
    const QJsonObject o = nested.isObject() ? nested.toObject() : top;
    CardStatusCounts c;
    c.unused = intFromRealText(o, u"unused");
    c.used = intFromRealText(o, u"used");
    c.expired = intFromRealText(o, u"expired");
    c.banned = intFromRealText(o, u"banned");
    // Read as sent rather than summed, so it may differ from the four states added together.
    c.all = intFromRealText(o, u"all");
    return c;
}
