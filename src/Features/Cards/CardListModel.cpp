#include "CardListModel.h"

#include "CardPresentation.h"
#include "CardsViewModel.h"

#include <algorithm>
#include <utility>

namespace {
constexpr int kMaxRuns = 256;
}

CardListModel::CardListModel(CardsViewModel *owner) : RowListModel(owner), m_owner(owner) {}

QVariant CardListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    const CardStore &store = *row.store;
    const qsizetype i = row.index;
    switch (role) {
    case CardRole: return QVariant::fromValue(store.card(i));
    case IdRole: return store.id(i);
    case Qt::DisplayRole:
    case KeyRole: return store.text(i, CardStore::Key);
    case StatusRole: return int(row.status);
    case StatusLabelRole: return CardStatus::label(row.status);
    case StatusColorRole: return CardStatus::colorName(row.status);
    case SoftwareLabelRole: return CardText::softwareLabel(store.card(i));
    case DurationLabelRole: return store.card(i).durationLabel();
    case ExpiryTextRole: return CardText::rowExpiry(store.card(i));
    case RemarksRole: return store.text(i, CardStore::Remarks);
    case IpTextRole: return CardText::rowIp(store.card(i));
    case SelectedRole: return m_owner->m_selection.contains(store.text(i, CardStore::Key));
    default: return {};
    }
}

QHash<int, QByteArray> CardListModel::roleNames() const
{
    return {{CardRole, "card"},
            {IdRole, "cardId"},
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

void CardListModel::show(const CardStore &cards, const std::vector<CardStatus::Value> &statuses,
                         const std::vector<qsizetype> &filtered, bool keepPlace, const std::vector<char> *unchanged)
{
    // The rows not yet replaced still index the previous list: it lives until the update is over.
    m_previous = std::exchange(m_shown, cards);
    for (Row &row : m_rows)
        row.store = &m_previous;
    const auto rowsOf = [&] {
        std::vector<Row> next;
        next.reserve(filtered.size());
        for (const qsizetype at : filtered)
            next.push_back(Row{&m_shown, quint32(at), statuses[size_t(at)]});
        return next;
    };
    if (!keepPlace) {
        resetRows([&] { m_rows = rowsOf(); });
    } else if (!mergeRows(rowsOf(), filtered, unchanged)) {
        updateRows(m_rows, rowsOf(), [](const Row &row) { return row.id(); });
    }
    // A row that did not change kept its index into the previous list: point it at its equal in this one.
    Q_ASSERT(m_rows.size() == filtered.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i] = Row{&m_shown, quint32(filtered[i]), statuses[size_t(filtered[i])]};
    m_previous = CardStore();
}

bool CardListModel::mergeRows(std::vector<Row> next, const std::vector<qsizetype> &filtered,
                              const std::vector<char> *unchanged)
{
    const auto falling = [](const std::vector<Row> &rows) {
        return std::adjacent_find(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.id() <= b.id(); })
               == rows.end();
    };
    if (!falling(m_rows) || !falling(next))
        return false;
    const int before = rowCount();

    // Which old rows stay, and which new rows are already there, in one walk down both lists.
    std::vector<char> stays(m_rows.size(), 0);
    std::vector<char> present(next.size(), 0);
    for (size_t i = 0, j = 0; i < m_rows.size() && j < next.size();) {
        const qint64 old = m_rows[i].id();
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
        resetRows([&] { m_rows = std::move(next); });
        return true;
    }

    // Removals, from the end so the earlier indexes hold.
    for (int end = int(m_rows.size()) - 1; end >= 0;) {
        if (stays[size_t(end)]) {
            --end;
            continue;
        }
        int first = end;
        while (first > 0 && !stays[size_t(first - 1)])
            --first;
        beginRemoveRows({}, first, end);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + end + 1);
        endRemoveRows();
        end = first - 1;
    }
    // Insertions and changes, front to back: after step i, m_rows[0..i] equals next[0..i].
    for (int i = 0; i < int(next.size());) {
        if (present[size_t(i)]) {
            int end = i;
            while (end < int(next.size()) && present[size_t(end)]) {
                const bool same = unchanged ? bool((*unchanged)[size_t(filtered[size_t(end)])])
                                            : m_rows[size_t(end)] == next[size_t(end)];
                if (same)
                    break;
                m_rows[size_t(end)] = next[size_t(end)];
                ++end;
            }
            if (end > i) {
                Q_EMIT dataChanged(index(i), index(end - 1));
                i = end;
            } else {
                ++i;
            }
            continue;
        }
        int end = i;
        while (end + 1 < int(next.size()) && !present[size_t(end) + 1])
            ++end;
        beginInsertRows({}, i, end);
        m_rows.insert(m_rows.begin() + i, next.begin() + i, next.begin() + end + 1);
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
    if (n > 0)
        Q_EMIT dataChanged(index(0), index(n - 1), {SelectedRole});
}
