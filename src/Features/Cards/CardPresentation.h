#pragma once

#include "CardModels.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

/// How the card screens show a card and a command: status words and colours, the expiry texts, and the
/// confirmation of each command. One place for the rules the row, the sheets and the confirmation share.
namespace CardText {
/// The card's status text lower-cased and read as a status; a word that names none counts as unused.
[[nodiscard]] CardStatus::Value statusOf(const QString &statusText);
/// The instance name, or "未关联实例".
[[nodiscard]] QString softwareLabel(const Card &card);
/// The row's "至 <MM-dd HH:mm>", or "" for a permanent card or one without a positive duration.
[[nodiscard]] QString rowExpiry(const Card &card);
/// The row's "IP <address>" for a used card with a first IP, else "".
[[nodiscard]] QString rowIp(const Card &card);
/// The detail sheet's expiry: "永久有效" or the full date.
[[nodiscard]] QString detailExpiry(const Card &card);
/// The detail sheet's ban time, or "" when that row is left out.
[[nodiscard]] QString detailBannedAt(const Card &card);
[[nodiscard]] QString commandIcon(CardCommand::Value command);
[[nodiscard]] bool commandDestructive(CardCommand::Value command);
/// The confirmation's input placeholder; none when it has no input.
[[nodiscard]] std::optional<QString> commandPlaceholder(CardCommand::Value command);
/// The confirmation's message for a command on `count` cards.
[[nodiscard]] QString commandMessage(CardCommand::Value command, qsizetype count);
} // namespace CardText

/// CardText for QML.
class CardPresentation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    [[nodiscard]] Q_INVOKABLE CardStatus::Value cardStatus(const Card &card) const
    {
        return CardText::statusOf(card.status);
    }
    [[nodiscard]] Q_INVOKABLE QString statusLabel(const Card &card) const
    {
        return CardStatus::label(cardStatus(card));
    }
    /// A Palette colour name.
    [[nodiscard]] Q_INVOKABLE QString statusColor(const Card &card) const
    {
        return CardStatus::colorName(cardStatus(card));
    }
    [[nodiscard]] Q_INVOKABLE bool isBanned(const Card &card) const { return cardStatus(card) == CardStatus::Banned; }
    [[nodiscard]] Q_INVOKABLE QString chipTitle(int status) const
    {
        return CardStatus::label(CardStatus::Value(status));
    }
    [[nodiscard]] Q_INVOKABLE QString softwareLabel(const Card &card) const { return CardText::softwareLabel(card); }
    [[nodiscard]] Q_INVOKABLE QString detailExpiry(const Card &card) const { return CardText::detailExpiry(card); }
    [[nodiscard]] Q_INVOKABLE QString detailBannedAt(const Card &card) const { return CardText::detailBannedAt(card); }
    /// The card's last activity as an age at `loadedAt`, the load that brought it.
    [[nodiscard]] Q_INVOKABLE QString detailLastSeen(const Card &card, const QDateTime &loadedAt) const;
    [[nodiscard]] Q_INVOKABLE QString commandTitle(int command) const
    {
        return CardCommand::title(CardCommand::Value(command));
    }
    /// A Palette colour name.
    [[nodiscard]] Q_INVOKABLE QString commandTint(int command) const
    {
        return CardCommand::tintName(CardCommand::Value(command));
    }
    [[nodiscard]] Q_INVOKABLE QString commandIcon(int command) const
    {
        return CardText::commandIcon(CardCommand::Value(command));
    }
    [[nodiscard]] Q_INVOKABLE bool commandDestructive(int command) const
    {
        return CardText::commandDestructive(CardCommand::Value(command));
    }
    /// The placeholder text, or null when the confirmation has no input.
    [[nodiscard]] Q_INVOKABLE QVariant commandPlaceholder(int command) const;
    [[nodiscard]] Q_INVOKABLE QString commandMessage(int command, int count) const
    {
        return CardText::commandMessage(CardCommand::Value(command), count);
    }
};
