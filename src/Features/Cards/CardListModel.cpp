/*
 * Presents the owner's filtered cards as list rows, normally without building anything per row: a
 * row number is looked up in the owner's index list, and the index found there in m_shown. A
 * reload breaks this link for a while: holdRows copies the rows into m_held, the owner may then
 * change its list, and replaceRows turns the held rows into the new ones before the link is
 * restored. changeRows serves the simpler case where rows keep their places and only card contents
 * differ. While no rows are held, the filtered indexes and m_shown must belong together.
 */
#include "CardListModel.h"

#include "CardPresentation.h"
#include "CardsViewModel.h"

#include <algorithm>
#include <utility>

namespace {
// Removal and insertion runs are counted together: 256 are still applied one by one, 257 lead to a
// reset.
constexpr int kMaxRuns = 256;
}

CardListModel::CardListModel(CardsViewModel *owner) : RowListModel(owner), m_owner(owner) {}

qsizetype CardListModel::size() const { return qsizetype(m_holding ? m_held.size() : m_owner->m_filtered.size()); }

CardListModel::Row CardListModel::rowAt(int row) const
{
    // There is no bounds check here; data() runs checkIndex first, as a row out of range would
    // read past the vector.
    return m_holding ? m_held[size_t(row)] : Row{&m_shown, quint32(m_owner->m_filtered[size_t(row)])};
}

QVariant CardListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row row = rowAt(index.row());
    const CardStore &store = *row.store;
    const qsizetype i = row.index;
    // Read from the card's own text, as the filter's statuses were: only the rows in view ask.
    const auto status = [&] { return CardText::statusOf(store.text(i, CardStore::Status)); };
    switch (role) {
    case CardRole: return QVariant::fromValue(store.card(i));
    case RowIdRole: return store.id(i);
    case Qt::DisplayRole:
    case KeyRole: return store.text(i, CardStore::Key);
    case StatusRole: return int(status());
    case StatusLabelRole: return CardStatus::label(status());
    case StatusColorRole: return CardStatus::colorName(status());
    case SoftwareLabelRole: return CardText::softwareLabel(store.card(i));
    case DurationLabelRole: return store.card(i).durationLabel();
    case ExpiryTextRole: return CardText::rowExpiry(store.card(i));
    case RemarksRole: return store.text(i, CardStore::Remarks);
    case IpTextRole: return CardText::rowIp(store.card(i));
    // The selection is looked up by key text, so it does not depend on where a card stands in the
    // list.
    case SelectedRole: return m_owner->m_selection.contains(store.text(i, CardStore::Key));
    default: return {};
    }
}

QHash<int, QByteArray> CardListModel::roleNames() const
{
    return {{CardRole, "card"},
            {RowIdRole, "rowId"},
            {KeyRole, "key"},
            {StatusRole, "status"},
            {StatusLabelRole, "statusLabel"},
            {StatusColorRole, "statusColor"},
            {SoftwareLabelRole, "softwareLabel"},
            {DurationLabelRole, "durationLabel"},
            {ExpiryTextRole, "expiryText"},
            {RemarksRole, "remarks"},
            {IpTextRole, "ipText"},
            {SelectedRole, "selected"}};
}

void CardListModel::holdRows()
{
    // The rows held index the list shown now, which lives until the reload is over.
    m_previous = m_shown;
    const std::vector<qsizetype> &filtered = m_owner->m_filtered;
    m_held.clear();
    m_held.reserve(filtered.size());
    // The pointer goes to the member m_previous, so the held rows stay readable when replaceRows
    // assigns the new list to m_shown.
    for (const qsizetype at : filtered)
        m_held.push_back(Row{&m_previous, quint32(at)});
    m_holding = true;
}

void CardListModel::replaceRows(const CardStore &cards, const std::vector<char> *unchanged)
{
    Q_ASSERT(m_holding);
    m_shown = cards;
    const std::vector<qsizetype> &filtered = m_owner->m_filtered;
    const auto rowsOf = [&] {
        std::vector<Row> next;
        next.reserve(filtered.size());
        for (const qsizetype at : filtered)
            next.push_back(Row{&m_shown, quint32(at)});
        return next;
    };
    // The rows are built again for the fallback because mergeRows took the first list by value.
    // When it returns false, m_held is untouched and still the right starting point for
    // updateRows.
    if (!mergeRows(rowsOf(), filtered, unchanged))
        updateRows(m_held, rowsOf(), [](const Row &row) { return row.id(); });
    // The rows are the owner's filtered list again; a row that did not change still indexed the list before.
    Q_ASSERT(m_held.size() == filtered.size());
    // Until the last row signal is out, size() and rowAt() have to read m_held; only now may they
    // return to the owner's list. m_previous is emptied last because unchanged held rows still
    // point into it.
    m_holding = false;
    m_held = {};
    m_previous = CardStore();
}

// No row is added or removed here, so the filtered list must have the length and card order of the
// one shown.
void CardListModel::changeRows(const CardStore &cards, const std::vector<char> &unchanged)
{
    Q_ASSERT(!m_holding);
    m_shown = cards;
    const std::vector<qsizetype> &filtered = m_owner->m_filtered;
    const int n = int(filtered.size());
    for (int i = 0; i < n;) {
        // The flags go by a card's position in the store, not by row, hence the lookup through
        // filtered. With filtered 4, 7, 9 and cards 7 and 9 changed, i stops at row 1, end runs to
        // 3, and one signal covers rows 1 to 2.
        if (unchanged[size_t(filtered[size_t(i)])]) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < n && !unchanged[size_t(filtered[size_t(end)])])
            ++end;
        Q_EMIT dataChanged(index(i), index(end - 1));
        i = end;
    }
}

bool CardListModel::mergeRows(std::vector<Row> next, const std::vector<qsizetype> &filtered,
                              const std::vector<char> *unchanged)
{
    const auto falling = [](const std::vector<Row> &rows) {
        return std::adjacent_find(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.id() <= b.id(); })
               == rows.end();
    };
    // Equal neighbours fail the test too, so an id occurs once per list and the walk below can
    // pair rows one to one.
    if (!falling(m_held) || !falling(next))
        return false;
    const int before = rowCount();

    // Which old rows stay, and which new rows are already there, in one walk down both lists.
    std::vector<char> stays(m_held.size(), 0);
    std::vector<char> present(next.size(), 0);
    // Both lists fall, so the larger of two differing ids cannot appear further down the other
    // list. Held 9, 7, 4 against next 9, 8, 4: 9 pairs up, 8 is new, 7 is gone, 4 pairs up. Rows
    // left over when one list ends keep their 0 and count as removed or inserted.
    for (size_t i = 0, j = 0; i < m_held.size() && j < next.size();) {
        const qint64 old = m_held[i].id();
        const qint64 id = next[j].id();
        if (old == id) {
            stays[i++] = 1;
            present[j++] = 1;
        } else if (old > id) {
            ++i;
        } else {
            ++j;
        }
    }

    // Each run of removals or insertions moves the rows below it once: past a few hundred runs (a batch
    // deleted all over a large list) a reset is cheaper than keeping the place.
    int runs = 0;
    for (size_t i = 0; i < stays.size(); ++i)
        runs += !stays[i] && (i == 0 || stays[i - 1]);
    for (size_t j = 0; j < present.size(); ++j)
        runs += !present[j] && (j == 0 || present[j - 1]);
    if (runs > kMaxRuns) {
        // The reset installs the whole new list, so returning true keeps the caller from updating
        // it a second time.
        resetRows([&] { m_held = std::move(next); });
        return true;
    }

    // Removals, from the end so the earlier indexes hold.
    for (int end = int(m_held.size()) - 1; end >= 0;) {
        if (stays[size_t(end)]) {
            --end;
            continue;
        }
        int first = end;
        while (first > 0 && !stays[size_t(first - 1)])
            --first;
        // With stays 1 0 0 1 0 this removes row 4, then rows 1 to 2. The erase belongs between the
        // two calls because size() reads m_held.
        beginRemoveRows({}, first, end);
        m_held.erase(m_held.begin() + first, m_held.begin() + end + 1);
        endRemoveRows();
        end = first - 1;
    }
    // Insertions and changes, front to back: after step i, m_held[0..i] equals next[0..i].
    for (int i = 0; i < int(next.size());) {
        // Earlier insertions have already shifted the surviving rows, so m_held[i] and next[i] are
        // the same card here and can be compared place by place.
        if (present[size_t(i)]) {
            int end = i;
            while (end < int(next.size()) && present[size_t(end)]) {
                const bool same = unchanged ? bool((*unchanged)[size_t(filtered[size_t(end)])])
                                            : m_held[size_t(end)] == next[size_t(end)];
                if (same)
                    break;
                // The row is overwritten before dataChanged, so a view reading back at once gets
                // the new card.
                m_held[size_t(end)] = next[size_t(end)];
                ++end;
            }
            if (end > i) {
                Q_EMIT dataChanged(index(i), index(end - 1));
                i = end;
            } else {
                // The row at i is unchanged and end never moved; without this step the loop would
                // not advance.
                ++i;
            }
            continue;
        }
        int end = i;
        while (end + 1 < int(next.size()) && !present[size_t(end) + 1])
            ++end;
        beginInsertRows({}, i, end);
        m_held.insert(m_held.begin() + i, next.begin() + i, next.begin() + end + 1);
        endInsertRows();
        i = end + 1;
    }
    if (rowCount() != before)
        Q_EMIT countChanged();
    return true;
}

void CardListModel::selectionChanged()
{
    const int n = rowCount();
    // An empty list has no last row to name. Passing the role tells views that nothing but the
    // selection mark changed.
    if (n > 0)
        Q_EMIT dataChanged(index(0), index(n - 1), {SelectedRole});
}
