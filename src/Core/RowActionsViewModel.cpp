#include "RowActionsViewModel.h"

#include "AppError.h"
#include "BusyRowListModel.h"

RowActionsViewModel::~RowActionsViewModel()
{
    // The lifetime ends first: the cancellation resumes the waiting load at once, and it must find the
    // screen gone (the subclass's members are already).
    endLifetime();
    m_loads.cancel();
}

void RowActionsViewModel::showRowsIn(BusyRowListModel *rows)
{
    connect(this, &RowActionsViewModel::busyIDChanged, rows, [this, rows] { rows->setBusyID(m_busyID); });
    connect(rows, &RowListModel::countChanged, this, &RowActionsViewModel::contentMayHaveChanged);
}

QVariant RowActionsViewModel::busyIDForQml() const { return m_busyID ? QVariant::fromValue(*m_busyID) : QVariant(); }

void RowActionsViewModel::setBusyID(std::optional<qint64> id)
{
    if (id == m_busyID)
        return;
    m_busyID = id;
    Q_EMIT busyIDChanged();
}

QCoro::Task<ActionResult> RowActionsViewModel::runRowWrite(qint64 id, QCoro::Task<> write, QString done,
                                                           QString fallback)
{
    const LifetimeToken alive = lifetime();
    setBusyID(id);
    std::exception_ptr error;
    try {
        co_await std::move(write);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        const ActionResult result{describeError(error, fallback), isSilentError(error)};
        if (alive) {
            setBusyID(std::nullopt);
            handle(error); // last: an observer of the session may destroy this model
        }
        co_return result;
    }
    if (alive) {
        co_await reload();
        if (alive)
            setBusyID(std::nullopt);
    }
    co_return ActionResult{done};
}
