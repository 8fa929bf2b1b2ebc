#include "CardListModel.h"

#include "CardPresentation.h"
#include "CardsViewModel.h"

#include <utility>

CardListModel::CardListModel(CardsViewModel *owner) : RowListModel(owner), m_owner(owner)
{
}

QVariant CardListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    const Card &card = *row.card;
    switch (role) {
    case CardRole: return QVariant::fromValue(card);
    case IdRole: return card.id;
    case Qt::DisplayRole:
    case KeyRole: return card.key;
    case StatusRole: return int(row.status);
    case StatusLabelRole: return CardStatus::label(row.status);
    case StatusColorRole: return CardStatus::colorName(row.status);
    case SoftwareLabelRole: return CardText::softwareLabel(card);
    case DurationLabelRole: return card.durationLabel();
    case ExpiryTextRole: return CardText::rowExpiry(card);
    case RemarksRole: return card.remarks;
    case IpTextRole: return CardText::rowIp(card);
    case SelectedRole: return m_owner->m_selection.contains(card.key);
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

void CardListModel::show(const QList<Card> &cards, const std::vector<CardStatus::Value> &statuses,
                         const std::vector<qsizetype> &filtered, bool keepPlace)
{
    // The rows not yet replaced still point into the previous list: it lives until the update is over.
    const QList<Card> previous = std::exchange(m_shown, cards);
    std::vector<Row> next;
    next.reserve(filtered.size());
    for (const qsizetype at : filtered)
        next.push_back(Row{&m_shown.at(at), statuses[size_t(at)]});
    if (!keepPlace) {
        resetRows([&] { m_rows = std::move(next); });
        return;
    }
    updateRows(m_rows, std::move(next), [](const Row &row) { return row.card->id; });
    // A row that did not change kept its pointer into the previous list: point it at its equal in this one.
    Q_ASSERT(m_rows.size() == filtered.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].card = &m_shown.at(filtered[i]);
}

void CardListModel::selectionChanged()
{
    const int n = rowCount();
    if (n > 0)
        Q_EMIT dataChanged(index(0), index(n - 1), {SelectedRole});
}
