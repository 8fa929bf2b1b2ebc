#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

/**
 * The rows of one operations-center list: the JSON objects of the last reply, in its order, identified by
 * their position. Each section gives its roles as a table of (name, reader); a reader may also look at the
 * section's own state (a selection, an open panel), and the section calls refresh() when that changes.
 */
class OpsRowModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a section owns its rows")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using Reader = std::function<QVariant(const QJsonObject &row)>;
    struct Role {
        QByteArray name;
        Reader read;
    };

    explicit OpsRowModel(QList<Role> roles, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] const QList<QJsonObject> &rows() const { return m_rows; }
    /// The row at a position; an empty object outside the list.
    [[nodiscard]] QJsonObject at(int row) const { return m_rows.value(row); }
    /// A role's value by name, as QML reads it (for tests and the section's own texts).
    [[nodiscard]] QVariant value(int row, const QByteArray &role) const;

    /// Replaces every row.
    void setRows(QList<QJsonObject> rows);
    /// Every row's roles may have changed (the section's state they read moved).
    void refresh();

Q_SIGNALS:
    void countChanged();

private:
    QList<Role> m_roles;
    QList<QJsonObject> m_rows;
};
