#include "BusyRowListModel.h"

BusyRowListModel::BusyRowListModel(int busyRole, QObject *parent) : RowListModel(parent), m_busyRole(busyRole)
{
    setStateRoles({busyRole});
}

void BusyRowListModel::setBusyID(std::optional<qint64> id)
{
    setMarked(m_busyRole, id ? QSet<qint64>{*id} : QSet<qint64>{});
}
