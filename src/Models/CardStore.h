#pragma once

#include "CardModels.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <string_view>
#include <memory>
#include <vector>

/// The card list held packed: each slice's texts in one UTF-8 buffer, a fixed record per card. Implicitly
/// shared and cheap to copy; immutable once built, except for its order.
class CardStore
{
public:
    enum Text {
        Key,
        Status,
        DurationUnit,
        Hwid,
        ExpireDate,
        FirstIP,
        Software,
        LastSeenAt,
        Remarks,
        BannedAt,
        TextCount
    };

    /// Where a card's text lies in its chunk's bytes. A text that UTF-8 cannot carry exactly (a lone surrogate)
    /// is kept as a QString: `length` then has kOdd set and `offset` is its index in Chunk::odd.
    struct TextRef {
        quint32 offset = 0;
        quint32 length = 0;
    };
    static constexpr quint32 kOdd = 0x80000000u;
    struct Record {
        qint64 id = 0;
        qint64 durationValue = 0;
        qint64 unbindCount = 0;
        TextRef texts[TextCount];
    };
    /// One field of a card: the export's name for it and how it is read (intFromRealText; scalarText as sent;
    /// cleanedText), with where it goes in a Record and in a Card.
    struct Field {
        enum Kind : quint8 { Number, Plain, Cleaned };
        std::string_view name;
        Kind kind;
        Text text;              ///< a text's place in Record::texts
        qint64 Record::*number; ///< a number's place in a Record
        QString Card::*cardText;
        qint64 Card::*cardNumber;
    };
    static const Field kFields[];
    static constexpr int kFieldCount = 13;

    /// The cards of one slice of the list and the bytes of their texts (a text shared by several cards is held
    /// once).
    struct Chunk {
        std::vector<char> bytes;
        std::vector<Record> records;
        std::vector<QString> odd;
        /// What the card list derives from these cards on the thread that reads them (each card's status and
        /// lowered search text, in record order); empty when nothing did. Mutable: the list takes it over once.
        struct Derived {
            std::vector<CardStatus::Value> statuses;
            std::vector<char> text;
            std::vector<quint32> ends; ///< where each card's text ends in `text`
        };
        mutable Derived derived;
        /// Appends a text's bytes, giving where they lie.
        TextRef add(const char *utf8, size_t length);
        /// Appends a QString's text.
        TextRef add(const QString &text);
        /// Appends a card made elsewhere.
        void append(const Card &card);
    };

    CardStore();

    [[nodiscard]] qsizetype size() const;
    [[nodiscard]] bool isEmpty() const { return size() == 0; }

    [[nodiscard]] qint64 id(qsizetype i) const { return record(i).id; }
    [[nodiscard]] qint64 durationValue(qsizetype i) const { return record(i).durationValue; }
    [[nodiscard]] qint64 unbindCount(qsizetype i) const { return record(i).unbindCount; }
    /// The UTF-8 of exactly the QString the card's field holds.
    [[nodiscard]] QByteArrayView utf8(qsizetype i, Text field) const;
    [[nodiscard]] QString text(qsizetype i, Text field) const;
    /// The chunks the cards lie in; card i is record recordOf(i) of chunkOf(i).
    [[nodiscard]] const std::vector<std::shared_ptr<const Chunk>> &chunks() const { return m_data->chunks; }
    [[nodiscard]] const Chunk &chunkOf(qsizetype i) const { return *m_data->chunks[m_data->rows[size_t(i)].chunk]; }
    [[nodiscard]] quint32 recordOf(qsizetype i) const { return m_data->rows[size_t(i)].index; }
    /// The card as a value, made on demand.
    [[nodiscard]] Card card(qsizetype i) const;
    /// card(i) == other.card(j), without making either.
    [[nodiscard]] bool sameCard(qsizetype i, const CardStore &other, qsizetype j) const;

    /// By id, newest first; cards of one id keep their order. A strictly ascending list is reversed in one pass.
    void sortNewestFirst();

    /// `prepare`, if given, runs on each chunk before it is frozen.
    [[nodiscard]] static CardStore fromCards(const QList<Card> &cards,
                                             const std::function<void(Chunk &)> &prepare = {});
    /// The store of the chunks' cards in order.
    [[nodiscard]] static CardStore fromChunks(std::vector<std::shared_ptr<const Chunk>> chunks);

    /// What it holds, in bytes, for the memory figures.
    [[nodiscard]] qsizetype heldBytes() const;

private:
    struct Row {
        quint32 chunk;
        quint32 index;
    };
    struct Data {
        std::vector<std::shared_ptr<const Chunk>> chunks;
        std::vector<Row> rows;
    };
    std::shared_ptr<const Data> m_data;

    [[nodiscard]] const Record &record(qsizetype i) const
    {
        const Row &row = m_data->rows[size_t(i)];
        return m_data->chunks[row.chunk]->records[row.index];
    }
};

/// In the order of Card's members.
inline constexpr CardStore::Field CardStore::kFields[kFieldCount] = {
    {"id", Field::Number, TextCount, &Record::id, nullptr, &Card::id},
    {"key", Field::Plain, Key, nullptr, &Card::key, nullptr},
    {"status", Field::Plain, Status, nullptr, &Card::status, nullptr},
    {"duration_unit", Field::Cleaned, DurationUnit, nullptr, &Card::durationUnit, nullptr},
    {"duration_value", Field::Number, TextCount, &Record::durationValue, nullptr, &Card::durationValue},
    {"unbind_count", Field::Number, TextCount, &Record::unbindCount, nullptr, &Card::unbindCount},
    {"hwid", Field::Cleaned, Hwid, nullptr, &Card::hwid, nullptr},
    {"expire_date", Field::Cleaned, ExpireDate, nullptr, &Card::expireDate, nullptr},
    {"first_ip", Field::Cleaned, FirstIP, nullptr, &Card::firstIP, nullptr},
    {"software", Field::Cleaned, Software, nullptr, &Card::softwareName, nullptr},
    {"last_seen_at", Field::Cleaned, LastSeenAt, nullptr, &Card::lastSeenAt, nullptr},
    {"remarks", Field::Cleaned, Remarks, nullptr, &Card::remarks, nullptr},
    {"banned_at", Field::Cleaned, BannedAt, nullptr, &Card::bannedAt, nullptr},
};
