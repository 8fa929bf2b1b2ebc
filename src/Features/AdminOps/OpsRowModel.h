#pragma once

#include "RowListModel.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <utility>

/**
 * The rows of one operations-center list: the JSON objects of the last reply, in its order. Each section
 * gives its roles as a table of (name, reader). A row role reads the row alone; a state role also reads the
 * section's own state (a selection, an open panel, a write in flight) and is one of the base's state roles:
 * signalled over every row after each setRows and on stateChanged(), which the section's writes call by
 * themselves and the section calls when the rest of its state moves.
 *
 * A reply replaces the rows matched by their "id", so a list keeps the user's place across a reload; a list
 * with a row that has no id is replaced whole.
 */
class OpsRowModel : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a section owns its rows")

public:
    using Reader = std::function<QVariant(const QJsonObject &row)>;
    /// A row role's reader captures nothing, so it cannot reach the section's state unmarked.
    using RowReader = QVariant (*)(const QJsonObject &row);

    class Role
    {
    public:
        /// A role read from the row alone.
        Role(QByteArray name, RowReader read) : m_name(std::move(name)), m_read(read) {}
        /// A role that also reads the section's state.
        [[nodiscard]] static Role fromState(QByteArray name, Reader read)
        {
            Role role(std::move(name), nullptr);
            role.m_read = std::move(read);
            role.m_state = true;
            return role;
        }

    private:
        friend class OpsRowModel;
        QByteArray m_name;
        Reader m_read;
        bool m_state = false;
    };

    explicit OpsRowModel(QList<Role> roles, QObject *parent = nullptr);

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] const QList<QJsonObject> &rows() const { return m_rows; }
    /// The row at a position; an empty object outside the list.
    [[nodiscard]] QJsonObject at(int row) const { return m_rows.value(row); }
    /// The id of the row at a position; none outside the list and for a row without one.
    [[nodiscard]] std::optional<qint64> idAt(int row) const;

    /// Replaces the rows with a reply's and signals the state roles of every row (see the class comment).
    void setRows(QList<QJsonObject> rows);

protected:
    [[nodiscard]] qsizetype size() const override { return m_rows.size(); }

private:
    QList<Role> m_roles;
    QList<QJsonObject> m_rows;
};
