/*
 * Hands the busy role to the base as its state role, which isBusy later reads back.
 */
#include "BusyRowListModel.h"

BusyRowListModel::BusyRowListModel(int busyRole, QObject *parent) : RowListModel(parent), m_busyRole(busyRole)
{
    setStateRoles({busyRole});
}
