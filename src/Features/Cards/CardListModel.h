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
        RowIdRole,                   ///< the numeric id the rows are matched and written by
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
    [[nodiscard]] qsizetype heldBytes() const { return qsizetype(m_held.capacity()) * qsizetype(sizeof(Row)); }

protected:
    [[nodiscard]] qsizetype size() const override;

private:
    friend class CardsViewModel;

    /// One shown card: an index into m_shown, or, while a reload replaces the rows, into the list before it.
    struct Row {
        const CardStore *store = nullptr;
        quint32 index = 0; ///< a store holds fewer than 2^32 cards (the reply limit sees to that)
        [[nodiscard]] qint64 id() const { return store->id(index); }
        friend bool operator==(const Row &a, const Row &b) { return a.store->sameCard(a.index, *b.store, b.index); }
    };
    /// The row shown at `row`.
    [[nodiscard]] Row rowAt(int row) const;

    /// A new filter or search: the owner's filtered list changes inside a reset of the rows.
    template<typename Change> void refilter(Change change) { resetRows(change); }
    /// Before a reload changes the owner's list: the rows shown are held as they are until replaceRows.
    void holdRows();
    /**
     * The held rows replaced by the owner's filtered list of `cards`, by card id, so a view keeps its place.
     * `unchanged`, when given, says for each card whether it equals the shown card of the same id.
     */
    void replaceRows(const CardStore &cards, const std::vector<char> *unchanged);
    /// The rows, at the same places, now read from `cards`: the ones whose card changed are signalled.
    void changeRows(const CardStore &cards, const std::vector<char> &unchanged);
    /**
     * The rows of `next` replacing the held ones when both run by strictly falling id, as removals,
     * insertions and changed ranges found in one walk (no table of keys); false, with nothing done, when
     * either list is not in that order.
     */
    bool mergeRows(std::vector<Row> next, const std::vector<qsizetype> &filtered, const std::vector<char> *unchanged);
    void selectionChanged();

    CardsViewModel *m_owner;
    /// The cards the rows index: a shared copy of the owner's list, never changed in place.
    CardStore m_shown;
    /// The list shown before, which the held rows not yet replaced index while a reload is under way.
    CardStore m_previous;
    /// While a reload replaces the rows, the rows as they stand; otherwise the rows are the owner's filtered list
    /// (nothing is built per row).
    std::vector<Row> m_held;
    bool m_holding = false;
};
