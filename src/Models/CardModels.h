#pragma once

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// A card's state; All is the filter that lets every card through, the others are what Card::status carries.
namespace CardStatus {
Q_NAMESPACE
QML_ELEMENT
enum Value { All, Unused, Used, Expired, Banned };
Q_ENUM_NS(Value)

[[nodiscard]] QString rawValue(Value status);
/// Exact, case-sensitive match of the back end's word.
[[nodiscard]] std::optional<Value> fromRaw(const QString &raw);
[[nodiscard]] QList<Value> allCases();
/// The chip title and row text, e.g. "已使用".
[[nodiscard]] QString label(Value status);
/// The palette colour of the rows, as a Palette name ("positive", "info", …).
[[nodiscard]] QString colorName(Value status);
} // namespace CardStatus

/// A command on a set of cards; the raw value is the request's "action" word.
namespace CardCommand {
Q_NAMESPACE
QML_ELEMENT
enum Value { Activate, Deactivate, Delete, BanFirstIP, ResetHWID, SetRemarks, SetUnbindLimit, SetUnbindCount };
Q_ENUM_NS(Value)

[[nodiscard]] QString rawValue(Value command);
[[nodiscard]] std::optional<Value> fromRaw(const QString &raw);
/// The fixed title of the batch bar's button, the confirmation and the result toast.
[[nodiscard]] QString title(Value command);
/// The command's tint as a Palette name ("mint", "amber", …).
[[nodiscard]] QString tintName(Value command);
/// Whether the request carries a "value" (remarks, unbind limit, unbind count).
[[nodiscard]] bool takesValue(Value command);
} // namespace CardCommand

/// One licence card of the card list.
struct Card {
    Q_GADGET
    QML_VALUE_TYPE(card)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(QString durationUnit MEMBER durationUnit CONSTANT)
    Q_PROPERTY(qint64 durationValue MEMBER durationValue CONSTANT)
    Q_PROPERTY(qint64 unbindCount MEMBER unbindCount CONSTANT)
    Q_PROPERTY(QString hwid MEMBER hwid CONSTANT)
    Q_PROPERTY(QString expireDate MEMBER expireDate CONSTANT)
    Q_PROPERTY(QString firstIP MEMBER firstIP CONSTANT)
    Q_PROPERTY(QString softwareName MEMBER softwareName CONSTANT)
    Q_PROPERTY(QString lastSeenAt MEMBER lastSeenAt CONSTANT)
    Q_PROPERTY(QString remarks MEMBER remarks CONSTANT)
    Q_PROPERTY(QString bannedAt MEMBER bannedAt CONSTANT)
    Q_PROPERTY(QString durationLabel READ durationLabel CONSTANT)

public:
    qint64 id = 0;
    QString key;          ///< as sent, never cleaned: commands address cards by it
    QString status;       ///< the back end's word, never cleaned
    QString durationUnit; ///< "permanent", "hour", "day", "month" or another word
    qint64 durationValue = 0;
    qint64 unbindCount = 0;
    QString hwid;
    QString expireDate;
    QString firstIP;
    QString softwareName; ///< from "software"
    QString lastSeenAt;
    QString remarks;
    QString bannedAt;

    /// "永久", or e.g. "30 天".
    [[nodiscard]] QString durationLabel() const;

    [[nodiscard]] static Card fromJson(const QJsonValue &value);
    friend bool operator==(const Card &, const Card &) = default;
};
[[nodiscard]] size_t qHash(const Card &card, size_t seed = 0) noexcept;
// Texts and numbers only: a list of 100,000 cards grows and sorts by moving bytes.
Q_DECLARE_TYPEINFO(Card, Q_RELOCATABLE_TYPE);

/// The number of cards in each state; read from "counts" when that is an object, else from the top level.
struct CardStatusCounts {
    Q_GADGET
    QML_VALUE_TYPE(cardStatusCounts)
    Q_PROPERTY(qint64 unused MEMBER unused CONSTANT)
    Q_PROPERTY(qint64 used MEMBER used CONSTANT)
    Q_PROPERTY(qint64 expired MEMBER expired CONSTANT)
    Q_PROPERTY(qint64 banned MEMBER banned CONSTANT)
    Q_PROPERTY(qint64 all MEMBER all CONSTANT)

public:
    qint64 unused = 0;
    qint64 used = 0;
    qint64 expired = 0;
    qint64 banned = 0;
    qint64 all = 0;

    /// The count a status chip shows.
    [[nodiscard]] Q_INVOKABLE qint64 count(CardStatus::Value status) const;

    [[nodiscard]] static CardStatusCounts fromJson(const QJsonValue &value);
    friend bool operator==(const CardStatusCounts &, const CardStatusCounts &) = default;
};
