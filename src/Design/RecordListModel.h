#pragma once

#include "RowListModel.h"

#include <QList>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <utility>

/**
 * A list whose rows are typed records, in the order given. A Record has an `id` (0: none, and such a row
 * offers no write), `static QHash<int, QByteArray> roleNames()`, `static QList<int> stateRoles()` (the roles
 * the base answers from its marks) and `QVariant data(int role) const` for the others, and compares equal
 * when it shows the same.
 *
 * A reload keeps the view's place, rows matched by their ids; a list with a row without one starts afresh.
 */
template<typename Record> class RecordListModel : public RowListModel
{
public:
    explicit RecordListModel(QObject *parent = nullptr) : RowListModel(parent) { setStateRoles(Record::stateRoles()); }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const Record &record = m_rows.at(index.row());
        if (isStateRole(role))
            return record.id != 0 && isMarked(role, record.id);
        return record.data(role);
    }
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override { return Record::roleNames(); }

    [[nodiscard]] const QList<Record> &rows() const { return m_rows; }
    /// The record at a position; an empty record outside the list.
    [[nodiscard]] Record at(int row) const { return row >= 0 && row < m_rows.size() ? m_rows.at(row) : Record{}; }
    /// The id of the row at a position; none outside the list and for a row without one.
    [[nodiscard]] std::optional<qint64> idOf(int row) const
    {
        const qint64 id = at(row).id;
        return id != 0 ? std::optional<qint64>(id) : std::nullopt;
    }

    /// Replaces the rows with a reply's; the state roles of every row are signalled after it.
    void setRows(QList<Record> rows)
    {
        const auto hasId = [](const Record &r) { return r.id != 0; };
        const bool keyed = std::all_of(m_rows.cbegin(), m_rows.cend(), hasId)
                           && std::all_of(rows.cbegin(), rows.cend(), hasId);
        replaceRows(
            m_rows, std::move(rows), [](const Record &r) { return r.id; }, keyed);
    }

protected:
    [[nodiscard]] qsizetype size() const override { return m_rows.size(); }
    [[nodiscard]] qint64 idAt(int row) const override { return m_rows.at(row).id; }

private:
    QList<Record> m_rows;
};
