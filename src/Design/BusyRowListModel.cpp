#include "BusyRowListModel.h"

BusyRowListModel::BusyRowListModel(int busyRole, QObject *parent) : RowListModel(parent) { setStateRoles({busyRole}); }

void BusyRowListModel::setBusyID(std::optional<qint64> id)
{
    if (id == m_busyID)
        return;
    const std::optional<qint64> before = m_busyID;
    m_busyID = id;
    for (int row = 0; row < size(); ++row) {
        const qint64 rowId = idAt(row);
        if ((before && *before == rowId) || (id && *id == rowId))
            rowStateChanged(row);
    }
}
