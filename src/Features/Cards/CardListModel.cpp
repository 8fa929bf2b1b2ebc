#include "CardListModel.h"

#include "CardPresentation.h"
#include "CardsViewModel.h"

CardListModel::CardListModel(CardsViewModel *owner) : QAbstractListModel(owner), m_owner(owner)
{
}

int CardListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_owner->m_filtered.size());
}

QVariant CardListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const qsizetype at = m_owner->m_filtered[size_t(index.row())];
    const Card &card = m_owner->m_cards.at(at);
    switch (role) {
    case CardRole: return QVariant::fromValue(card);
    case IdRole: return card.id;
    case Qt::DisplayRole:
    case KeyRole: return card.key;
    case StatusRole: return int(m_owner->m_statuses[size_t(at)]);
    case StatusLabelRole: return CardStatus::label(m_owner->m_statuses[size_t(at)]);
    case StatusColorRole: return CardStatus::colorName(m_owner->m_statuses[size_t(at)]);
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

void CardListModel::selectionChanged()
{
    const int n = rowCount();
    if (n > 0)
        Q_EMIT dataChanged(index(0), index(n - 1), {SelectedRole});
}
