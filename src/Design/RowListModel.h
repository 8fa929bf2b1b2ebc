#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

/// The base of a list whose rows are replaced whole: its count, and countChanged when the number of rows changes.
class RowListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("RowListModel is the base of the lists")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const final;

Q_SIGNALS:
    void countChanged();

protected:
    /// The number of rows shown.
    [[nodiscard]] virtual qsizetype size() const = 0;

    /// Runs the change of the rows inside a reset of the model.
    template<typename Change>
    void resetRows(Change change)
    {
        const int before = rowCount();
        beginResetModel();
        change();
        endResetModel();
        if (rowCount() != before)
            Q_EMIT countChanged();
    }
};
