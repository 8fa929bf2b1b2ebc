#pragma once

#include "RowListModel.h"

#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>

/// The base of a list whose rows carry actions: the row whose write is in flight shows as busy (its busy role,
/// a state role of the base).
class BusyRowListModel : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("BusyRowListModel is the base of the lists with row actions")

public:
    /// busyRole is the role that tells whether a row is busy.
    explicit BusyRowListModel(int busyRole, QObject *parent = nullptr);

    /// The row with this id is busy (none: no row is); only the rows whose state changed are reported.
    void setBusyID(std::optional<qint64> id);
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
