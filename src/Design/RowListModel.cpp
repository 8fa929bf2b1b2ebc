/*
 * Answers role lookups by name and keeps the marks behind the state roles, one set of ids per
 * role. A mark change signals just the rows it touches, while stateChanged() signals the whole
 * list. The deadline set at the end is what rowsGivenAnew() reads.
 */
#include "RowListModel.h"

#include "PressArbiter.h"

#include <utility>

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

bool RowListModel::isMarked(int role, qint64 id) const
{
    const auto found = m_marks.constFind(role);
    return found != m_marks.cend() && found->contains(id);
}

void RowListModel::setMarked(int role, QSet<qint64> ids)
{
    QSet<qint64> &marks = m_marks[role];
    if (marks == ids)
        return;
    // The old set is kept for comparison: going from {3, 5} to {5, 7} signals the rows with ids 3
    // and 7 but not 5.
    const QSet<qint64> before = std::exchange(marks, std::move(ids));
    for (int row = 0; row < rowCount(); ++row) {
        const qint64 id = idAt(row);
        if (before.contains(id) != marks.contains(id))
            Q_EMIT dataChanged(index(row), index(row), {role});
    }
}

void RowListModel::rowsWereGivenAnew() { m_givenAnewUntil = QDeadlineTimer(PressArbiter::Window, Qt::PreciseTimer); }
