#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

/**
 * What a view shows of a list: every cell is read when its row comes (a reset, an insertion) and read again
 * only when a dataChanged names it, as a delegate's required properties are. A change the model does not
 * signal leaves the cell as it was shown, which stale() reports.
 */
class ShownRows : public QObject
{
public:
    explicit ShownRows(QAbstractItemModel *model) : QObject(model), m_model(model)
    {
        m_roles = model->roleNames().keys();
        connect(model, &QAbstractItemModel::modelReset, this, &ShownRows::readAll);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ShownRows::readAll);
        connect(model, &QAbstractItemModel::rowsMoved, this, &ShownRows::readAll);
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            for (int row = first; row <= last; ++row)
                m_rows.insert(row, readRow(row));
        });
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) { m_rows.remove(first, last - first + 1); });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                        for (int role : roles.isEmpty() ? m_roles : roles)
                            m_rows[row][role] = m_model->data(m_model->index(row, 0), role);
                    }
                });
        readAll();
    }

    /// The value shown for a row's role, by the role's name.
    [[nodiscard]] QVariant shown(int row, const QByteArray &role) const
    {
        return m_rows.value(row).value(m_model->roleNames().key(role, -1));
    }

    /// Each cell whose shown value is not what the model reads now, as "row role: shown, reads now".
    [[nodiscard]] QStringList stale() const
    {
        QStringList out;
        const QHash<int, QByteArray> names = m_model->roleNames();
        for (int row = 0; row < m_rows.size(); ++row) {
            for (int role : m_roles) {
                const QVariant now = m_model->data(m_model->index(row, 0), role);
                if (m_rows[row].value(role) != now)
                    out << QStringLiteral("%1 %2: %3, reads %4")
                               .arg(row)
                               .arg(QString::fromLatin1(names.value(role)), m_rows[row].value(role).toString(),
                                    now.toString());
            }
        }
        return out;
    }

private:
    [[nodiscard]] QHash<int, QVariant> readRow(int row) const
    {
        QHash<int, QVariant> cells;
        for (int role : m_roles)
            cells.insert(role, m_model->data(m_model->index(row, 0), role));
        return cells;
    }

    void readAll()
    {
        m_rows.clear();
        for (int row = 0; row < m_model->rowCount(); ++row)
            m_rows.append(readRow(row));
    }

    QAbstractItemModel *m_model;
    QList<int> m_roles;
    QList<QHash<int, QVariant>> m_rows;
};
