#include "RowListModel.h"

int RowListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(size()); }

QVariant RowListModel::value(int row, const QByteArray &role) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (it.value() == role)
            return data(index(row), it.key());
    }
    return {};
}

void RowListModel::stateChanged()
{
    if (rowCount() > 0 && !m_stateRoles.isEmpty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), m_stateRoles);
}

void RowListModel::rowStateChanged(int row)
{
    if (!m_stateRoles.isEmpty())
        Q_EMIT dataChanged(index(row), index(row), m_stateRoles);
}
