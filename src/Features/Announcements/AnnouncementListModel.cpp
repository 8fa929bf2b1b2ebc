#include "AnnouncementListModel.h"

AnnouncementListModel::AnnouncementListModel(QObject *parent) : QAbstractListModel(parent) {}

int AnnouncementListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AnnouncementListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Announcement &a = m_rows.at(index.row());
    switch (role) {
    case AnnouncementRole: return QVariant::fromValue(a);
    case IdRole: return a.id;
    case Qt::DisplayRole:
    case TitleRole: return a.title;
    case ActiveRole: return a.isActive;
    case SoftwareNameRole: return a.softwareName;
    // Plain decimal digits, no grouping.
    case IdTextRole: return QStringLiteral("ID ") + QString::number(a.id);
    case BusyRole: return m_busyID && *m_busyID == a.id;
    default: return {};
    }
}

QHash<int, QByteArray> AnnouncementListModel::roleNames() const
{
    return {
        {AnnouncementRole, "announcement"},
        {IdRole, "announcementId"},
        {TitleRole, "title"},
        {ActiveRole, "active"},
        {SoftwareNameRole, "softwareName"},
        {IdTextRole, "idText"},
        {BusyRole, "busy"},
    };
}

void AnnouncementListModel::setRows(const QList<Announcement> &rows)
{
    if (rows == m_rows)
        return;
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = rows;
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

void AnnouncementListModel::setBusyID(std::optional<qint64> id)
{
    if (id == m_busyID)
        return;
    const std::optional<qint64> before = m_busyID;
    m_busyID = id;
    for (int row = 0; row < m_rows.size(); ++row) {
        const qint64 rowId = m_rows.at(row).id;
        if ((before && *before == rowId) || (id && *id == rowId))
            Q_EMIT dataChanged(index(row), index(row), {BusyRole});
    }
}

Announcement AnnouncementListModel::at(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : Announcement{};
}
