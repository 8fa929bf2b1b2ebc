#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>

/**
 * The base of a list whose rows carry actions: the row whose write is in flight shows as busy (its busy
 * role), and the rows are replaced whole, with countChanged when their number changes.
 */
class BusyRowListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("BusyRowListModel is the base of the lists with row actions")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    /// busyRole is the role that tells whether a row is busy.
    explicit BusyRowListModel(int busyRole, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;

    /// The row with this id is busy (none: no row is); only the rows whose state changed are reported.
    void setBusyID(std::optional<qint64> id);
    [[nodiscard]] bool isBusy(qint64 id) const { return m_busyID && *m_busyID == id; }

Q_SIGNALS:
    void countChanged();

protected:
    [[nodiscard]] virtual qsizetype size() const = 0;
    [[nodiscard]] virtual qint64 idAt(int row) const = 0;

    /// Replaces the rows when they differ.
    template<typename List>
    void replaceRows(List &rows, List next)
    {
        if (next == rows)
            return;
        const bool countChanges = next.size() != rows.size();
        beginResetModel();
        rows = std::move(next);
        endResetModel();
        if (countChanges)
            Q_EMIT countChanged();
    }

private:
    int m_busyRole;
    std::optional<qint64> m_busyID;
};
