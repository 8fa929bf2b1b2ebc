#pragma once

#include "RowListModel.h"

#include <QtQml/qqmlregistration.h>

#include <utility>

/// The base of a list whose rows carry actions: the rows whose write is in flight show as busy (their busy role,
/// a state role of the base, marked by the screen's writes).
class BusyRowListModel : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("BusyRowListModel is the base of the lists with row actions")

public:
    /// busyRole is the role that tells whether a row is busy.
    explicit BusyRowListModel(int busyRole, QObject *parent = nullptr);

    [[nodiscard]] int busyRole() const { return m_busyRole; }
    [[nodiscard]] bool isBusy(qint64 id) const { return isMarked(m_busyRole, id); }

protected:
    /// replaceRows with the rows matched by their ids.
    template<typename List> void replaceRows(List &rows, List next, bool keepPlace = true)
    {
        RowListModel::replaceRows(
            rows, std::move(next), [](const auto &row) { return row.id; }, keepPlace);
    }

private:
    int m_busyRole;
};
