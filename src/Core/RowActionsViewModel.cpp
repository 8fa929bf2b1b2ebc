#include "RowActionsViewModel.h"

#include "AppError.h"
#include "BusyRowListModel.h"

RowActionsViewModel::RowActionsViewModel(QObject *parent) : LoadableViewModel(parent) {}

RowActionsViewModel::~RowActionsViewModel()
{
    // Before the base's members go: the cancellation resumes the waiting load at once, and it must find the
    // screen gone (the subclass's members are already).
    endLifetime();
}

void RowActionsViewModel::showRowsIn(BusyRowListModel *rows)
{
    m_shownRows = rows;
    m_gate.markRows(rows, rows->busyRole());
    connect(rows, &RowListModel::countChanged, this, &RowActionsViewModel::contentMayHaveChanged);
}

QCoro::Task<ActionResult> RowActionsViewModel::runRowWrite(QString action, qint64 id,
                                                           std::function<QCoro::Task<>()> write, QString done,
                                                           QString fallback)
{
    WriteGate::Claim claim = m_gate.claimRow(action, id); // the row shows as busy
    const LifetimeToken alive = lifetime();
    const Outcome<void> written = co_await settle(std::move(write));
    if (written.error) {
        const ActionResult result{describeError(written.error, fallback), isSilentError(written.error)};
        claim.release();
        if (alive)
            handle(written.error); // last: an observer of the session may destroy this model
        co_return result;
    }
    if (alive)
        co_await reload();
    claim.release();
    co_return ActionResult{done};
}

QCoro::Task<std::optional<QString>> RowActionsViewModel::runSave(QCoro::Task<std::optional<QString>> write,
                                                                 QString fallback)
{
    const LifetimeToken alive = lifetime();
    const Outcome<std::optional<QString>> saved = co_await settle(std::move(write));
    if (saved.error) {
        const QString text = describeError(saved.error, fallback);
        if (alive)
            handle(saved.error);
        co_return text;
    }
    if (*saved.value)
        co_return *saved.value;
    if (alive)
        co_await reload();
    co_return std::nullopt;
}

bool RowActionsViewModel::hasContent() const { return !m_shownRows || m_shownRows->rowCount() > 0; }
