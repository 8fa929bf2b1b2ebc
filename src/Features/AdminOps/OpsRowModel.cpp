#include "OpsRowModel.h"

#include "OpsJson.h"

#include <algorithm>

OpsRowModel::OpsRowModel(QList<Role> roles, QObject *parent) : RowListModel(parent), m_roles(std::move(roles))
{
    for (int i = 0; i < m_roles.size(); ++i) {
        if (m_roles[i].m_state)
            m_stateRoles.append(Qt::UserRole + i);
    }
}

QVariant OpsRowModel::data(const QModelIndex &index, int role) const
{
    const int r = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= m_rows.size() || r < 0 || r >= m_roles.size())
        return {};
    return m_roles[r].m_read(m_rows[index.row()]);
}

QHash<int, QByteArray> OpsRowModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + i, m_roles[i].m_name);
    return names;
}

std::optional<qint64> OpsRowModel::idAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return opsRowId(m_rows[row]);
}

QVariant OpsRowModel::value(int row, const QByteArray &role) const
{
    for (int i = 0; i < m_roles.size(); ++i) {
        if (m_roles[i].m_name == role)
            return data(index(row), Qt::UserRole + i);
    }
    return {};
}

void OpsRowModel::setRows(QList<QJsonObject> rows)
{
    // A row that comes back unchanged is not signalled by the update, yet what its state roles read may have
    // moved with the reply (a selection emptied, an instance chosen): they are signalled whatever the rows did.
    if (rows != m_rows) {
        const auto hasId = [](const QJsonObject &o) { return opsRowId(o).has_value(); };
        if (!std::all_of(m_rows.cbegin(), m_rows.cend(), hasId) || !std::all_of(rows.cbegin(), rows.cend(), hasId)) {
            resetRows([&] { m_rows = std::move(rows); });
            return;
        }
        updateRows(m_rows, std::move(rows), [](const QJsonObject &o) { return *opsRowId(o); });
    }
    refreshState();
}

void OpsRowModel::refreshState()
{
    if (!m_rows.isEmpty() && !m_stateRoles.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), m_stateRoles);
}
