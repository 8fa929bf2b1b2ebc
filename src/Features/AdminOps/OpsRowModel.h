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

/**
 * The rows of one operations-center list: the JSON objects of the last reply, in its order. Each section
 * gives its roles as a table of (name, reader); a reader may also look at the section's own state (a
 * selection, an open panel, a write in flight), and the section calls refresh() when that changes.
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
    struct Role {
        QByteArray name;
        Reader read;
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
    /// A role's value by name, as QML reads it (for tests and the section's own texts).
    [[nodiscard]] QVariant value(int row, const QByteArray &role) const;

    /// Replaces the rows with a reply's (see the class comment).
    void setRows(QList<QJsonObject> rows);
    /// Every row's roles may have changed (the section's state they read moved).
    void refresh();

protected:
    [[nodiscard]] qsizetype size() const override { return m_rows.size(); }

private:
    QList<Role> m_roles;
    QList<QJsonObject> m_rows;
};
