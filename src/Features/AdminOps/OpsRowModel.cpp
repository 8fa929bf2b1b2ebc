#include "OpsRowModel.h"

OpsRowModel::OpsRowModel(QList<Role> roles, QObject *parent)
    : QAbstractListModel(parent)
    , m_roles(std::move(roles))
{
}

int OpsRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant OpsRowModel::data(const QModelIndex &index, int role) const
{
    const int r = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= m_rows.size() || r < 0 || r >= m_roles.size())
        return {};
    return m_roles[r].read(m_rows[index.row()]);
}

QHash<int, QByteArray> OpsRowModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + i, m_roles[i].name);
    return names;
}

QVariant OpsRowModel::value(int row, const QByteArray &role) const
{
    for (int i = 0; i < m_roles.size(); ++i) {
        if (m_roles[i].name == role)
            return data(index(row), Qt::UserRole + i);
    }
    return {};
}

void OpsRowModel::setRows(QList<QJsonObject> rows)
{
    const bool countMoved = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countMoved)
        Q_EMIT countChanged();
}

void OpsRowModel::refresh()
{
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}
