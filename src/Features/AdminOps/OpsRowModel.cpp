/*
 * Serves a list of JSON rows through a table of roles, where a role's place in the table is its
 * number: entry i is Qt::UserRole + i in the constructor, data() and roleNames() alike.
 */
#include "OpsRowModel.h"

#include "OpsJson.h"

#include <algorithm>

OpsRowModel::OpsRowModel(QList<Role> roles, QObject *parent) : RowListModel(parent), m_roles(std::move(roles))
{
    QList<int> stateRoles;
    for (int i = 0; i < m_roles.size(); ++i) {
        if (m_roles[i].m_state)
            stateRoles.append(Qt::UserRole + i);
    }
    setStateRoles(std::move(stateRoles));
}

QVariant OpsRowModel::data(const QModelIndex &index, int role) const
{
    const int r = role - Qt::UserRole;
    // Built-in roles such as Qt::DisplayRole lie below Qt::UserRole, so r is negative for them.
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

void OpsRowModel::setRows(QList<QJsonObject> rows)
{
    // A list with a row that has no id cannot be matched row by row: it starts afresh.
    const auto hasId = [](const QJsonObject &o) { return opsRowId(o).has_value(); };
    // Old and new rows must all have ids. An empty list passes, so a first fill counts as keyed.
    const bool keyed = std::all_of(m_rows.cbegin(), m_rows.cend(), hasId)
                       && std::all_of(rows.cbegin(), rows.cend(), hasId);
    // The fallback 0 cannot stand for a row when keyed is true.
    replaceRows(
        m_rows, std::move(rows), [](const QJsonObject &o) { return opsRowId(o).value_or(0); }, keyed);
}
