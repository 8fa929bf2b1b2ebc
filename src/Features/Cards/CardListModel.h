#pragma once

#include "CardModels.h"
#include "CardStore.h"
#include "RowListModel.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

#include <vector>

class CardsViewModel;

/// The rows of the card list: one per card of CardsViewModel's filtered list, with what a row shows.
class CardListModel : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The card list belongs to CardsViewModel")

public:
    enum Role {
        CardRole = Qt::UserRole + 1, ///< the Card record, made when asked for
        IdRole,
        KeyRole,
        StatusRole,        ///< CardStatus::Value read from the card's status text (unknown words: Unused)
        StatusLabelRole,   ///< "未使用" …
        StatusColorRole,   ///< the Palette colour name
        SoftwareLabelRole, ///< the instance name, or "未关联实例"
        DurationLabelRole,
        ExpiryTextRole, ///< "至 <short date>", or "" when the card does not expire
        RemarksRole,
        IpTextRole, ///< "IP <first ip>" for a used card that has one, else ""
        SelectedRole,
    };
    Q_ENUM(Role)

    explicit CardListModel(CardsViewModel *owner);

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    /// What the rows hold, for the memory figures.
    [[nodiscard]] qsizetype heldBytes() const { return qsizetype(m_rows.capacity()) * qsizetype(sizeof(Row)); }

protected:
    [[nodiscard]] qsizetype size() const override { return qsizetype(m_rows.size()); }

private:
    friend class CardsViewModel;

    /// One shown card: an index into m_shown, or, while a reload replaces the rows, into the list before it.
    struct Row {
        const CardStore *store = nullptr;
        quint32 index = 0; ///< a store holds fewer than 2^32 cards (the reply limit sees to that)
        CardStatus::Value status = CardStatus::Unused;
        [[nodiscard]] qint64 id() const { return store->id(index); }
        friend bool operator==(const Row &a, const Row &b)
        {
            return a.status == b.status && a.store->sameCard(a.index, *b.store, b.index);
        }
    };

    /**
     * Shows `filtered` (indexes into `cards`). With `keepPlace` the rows are replaced by card id, so a reload
     * keeps the view's place; otherwise (a new filter or search) the list is reset. `unchanged`, when given,
     * says for each card whether it equals the shown card of the same id.
     */
    void show(const CardStore &cards, const std::vector<CardStatus::Value> &statuses,
              const std::vector<qsizetype> &filtered, bool keepPlace, const std::vector<char> *unchanged);
    /**
     * The rows of `next` replacing the shown ones when both run by strictly falling id, as removals,
     * insertions and changed ranges found in one walk (no table of keys); false, with nothing done, when
     * either list is not in that order.
     */
    bool mergeRows(std::vector<Row> next, const std::vector<qsizetype> &filtered, const std::vector<char> *unchanged);
    void selectionChanged();

    CardsViewModel *m_owner;
    /// The cards the rows index: a shared copy of the owner's list, never changed in place.
    CardStore m_shown;
    /// The list shown before, which the rows not yet replaced index while an update is under way.
    CardStore m_previous;
    std::vector<Row> m_rows;
};
