/*
 * Answers a view's questions about the announcement rows: a value for a role, the names QML binds
 * those roles by, and a copy of a whole record by row number.
 */
#include "AnnouncementListModel.h"

AnnouncementListModel::AnnouncementListModel(QObject *parent) : BusyRowListModel(BusyRole, parent) {}

QVariant AnnouncementListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Announcement &a = m_rows.at(index.row());
    switch (role) {
    case AnnouncementRole: return QVariant::fromValue(a);
    case RowIdRole: return a.id;
    case Qt::DisplayRole:
    case TitleRole: return a.title;
    case ActiveRole: return a.isActive;
    case SoftwareNameRole: return a.softwareName;
    // Plain decimal digits, no grouping.
    case IdTextRole: return QStringLiteral("ID ") + QString::number(a.id);
    // Busy is no field of the record: the inherited isBusy looks it up by the announcement's id.
    case BusyRole: return isBusy(a.id);
    default: return {};
    }
}

QHash<int, QByteArray> AnnouncementListModel::roleNames() const
{
    return {
        {AnnouncementRole, "announcement"}, {RowIdRole, "rowId"},   {TitleRole, "title"}, {ActiveRole, "active"},
        {SoftwareNameRole, "softwareName"}, {IdTextRole, "idText"}, {BusyRole, "busy"},
    };
}

Announcement AnnouncementListModel::at(int row) const
{
    // A row such as -1 or one past the end gives a default-constructed record, where QList::at
    // alone would require a valid position.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : Announcement{};
}
