/*
 * Works out the wording, icon names and flags shown for a card or a command, and keeps no state
 * between calls. The functions in CardText hold the rules, several of them resting on statusOf or
 * on the same expiry test. The CardPresentation methods at the end take an int command or a load
 * time and pass on a value ready for display.
 */
#include "CardPresentation.h"

#include "Formatters.h"

namespace CardText {

CardStatus::Value statusOf(const QString &statusText)
{
    // Lowercasing comes first, so the status word matches in whatever case it arrives.
    return CardStatus::fromRaw(statusText.toLower()).value_or(CardStatus::Unused);
}

QString softwareLabel(const Card &card)
{
    return card.softwareName.isEmpty() ? QStringLiteral("未关联实例") : card.softwareName;
}

QString rowExpiry(const Card &card)
{
    // The unit permanent, in exactly this case, or a duration below 1 means no expiry.
    // detailExpiry makes the same test and must stay in step, or a row and its details would
    // disagree.
    if (card.durationUnit == u"permanent" || card.durationValue < 1)
        return {};
    return QStringLiteral("至 ") + DateFormatterHelper::shortDateTime(card.expireDate);
}

QString rowIp(const Card &card)
{
    if (statusOf(card.status) != CardStatus::Used || card.firstIP.isEmpty())
        return {};
    return QStringLiteral("IP ") + card.firstIP;
}

QString detailExpiry(const Card &card)
{
    if (card.durationUnit == u"permanent" || card.durationValue < 1)
        return QStringLiteral("永久有效");
    return DateFormatterHelper::dateTime(card.expireDate);
}

QString detailBannedAt(const Card &card)
{
    // The word none, in any case, counts as no ban time, just like an empty text.
    if (card.bannedAt.isEmpty() || card.bannedAt.toLower() == u"none")
        return {};
    return DateFormatterHelper::dateTime(card.bannedAt);
}

QString commandIcon(CardCommand::Value command)
{
    switch (command) {
    case CardCommand::Activate: return QStringLiteral("play.circle.fill");
    case CardCommand::Deactivate: return QStringLiteral("pause.circle.fill");
    case CardCommand::Delete: return QStringLiteral("trash.fill");
    case CardCommand::BanFirstIP: return QStringLiteral("hand.raised.fill");
    case CardCommand::ResetHWID: return QStringLiteral("arrow.triangle.2.circlepath");
    case CardCommand::SetRemarks: return QStringLiteral("text.bubble.fill");
    case CardCommand::SetUnbindLimit:
    case CardCommand::SetUnbindCount: return QStringLiteral("number.circle.fill");
    }
    // Reached by a value without a case above, such as an unknown int cast to the enum; the icon
    // name is then empty.
    return {};
}

bool commandDestructive(CardCommand::Value command)
{
    switch (command) {
    case CardCommand::Deactivate:
    case CardCommand::Delete:
    case CardCommand::BanFirstIP:
    case CardCommand::ResetHWID: return true;
    // A new command counts as not destructive until it is listed above.
    default: return false;
    }
}

std::optional<QString> commandPlaceholder(CardCommand::Value command)
{
    switch (command) {
    case CardCommand::SetRemarks: return QStringLiteral("备注内容（留空则清空）");
    case CardCommand::SetUnbindLimit: return QStringLiteral("解绑上限（留空=不限）");
    case CardCommand::SetUnbindCount: return QStringLiteral("已解绑次数");
    default: return std::nullopt;
    }
}

QString commandMessage(CardCommand::Value command, qsizetype count)
{
    switch (command) {
    case CardCommand::Delete: return QStringLiteral("删除后不可恢复，将影响 %1 张卡密。").arg(count);
    case CardCommand::BanFirstIP: return QStringLiteral("将把首次 IP 加入租户黑名单。");
    case CardCommand::ResetHWID: return QStringLiteral("重置后用户下次验证会重新绑定机器码。");
    // The first arg fills %1, the lowest marker, and the second fills %2: a count of 3 gives "将对 3
    // 张卡密执行" followed by the title.
    default: return QStringLiteral("将对 %1 张卡密执行「%2」。").arg(count).arg(CardCommand::title(command));
    }
}

} // namespace CardText

QString CardPresentation::detailLastSeen(const Card &card, const QDateTime &loadedAt) const
{
    // Measuring from loadedAt ties the text to the moment of loading rather than of display; an
    // invalid time falls back to now.
    return DateFormatterHelper::relative(card.lastSeenAt,
                                         loadedAt.isValid() ? loadedAt : QDateTime::currentDateTimeUtc());
}

QVariant CardPresentation::commandPlaceholder(int command) const
{
    const std::optional<QString> text = CardText::commandPlaceholder(CardCommand::Value(command));
    // A missing placeholder becomes an invalid QVariant, which QML sees as undefined and can tell
    // from an empty string.
    return text ? QVariant(*text) : QVariant();
}
