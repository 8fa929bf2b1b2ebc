#pragma once

#include "APIClient.h"
#include "ActionToast.h"
#include "LoadableViewModel.h"
#include "WriteGate.h"

#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

class BusyRowListModel;

/**
 * A list screen's model whose rows carry actions (a switch, a deletion): the row whose write is in flight,
 * the one way such a write runs (through the write gate: one write per tap), and the list reads, which end
 * with the screen (the writes do not). Its toasts go to the shared toast center.
 */
class RowActionsViewModel : public LoadableViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("RowActionsViewModel is the base of the list screens' models")

public:
    explicit RowActionsViewModel(QObject *parent = nullptr);
    ~RowActionsViewModel() override;

    /// The ids of the rows whose write is in flight.
    [[nodiscard]] QSet<qint64> busyRows() const { return m_gate.runningRows(); }

protected:
    /// The list on screen: it marks the busy rows, and its count decides the empty state.
    void showRowsIn(BusyRowListModel *rows);
    /// Empty when the list on screen has no row.
    [[nodiscard]] bool hasContent() const override;

    /**
     * Runs the row's write of that action: the row is busy until the write failed or the list reloaded after
     * it. A failure goes to handle() and is described with the fallback; a lost sign-in or a cancellation is
     * silent.
     */
    QCoro::Task<ActionResult> runRowWrite(QString action, qint64 id, std::function<QCoro::Task<>()> write, QString done,
                                          QString fallback);
    /**
     * Runs an editor's write, which gives the back end's refusal or none: a failure goes to handle() and
     * gives its text (the fallback when it has none), a refusal is given as it is, and an accepted write
     * gives none once the list has reloaded.
     */
    QCoro::Task<std::optional<QString>> runSave(QCoro::Task<std::optional<QString>> write, QString fallback);
    /// Runs the action and shows its text as an info toast when it ends.
    static void toastWhenDone(QCoro::Task<ActionResult> action) { ::toastWhenDone(std::move(action)); }
    /// The text the action ends with.
    static QCoro::Task<QString> textOf(QCoro::Task<ActionResult> action)
    {
        co_return (co_await std::move(action)).text;
    }

    /// A write whose reply is not read.
    template<typename T> static QCoro::Task<> ignoringReply(QCoro::Task<T> write) { co_await std::move(write); }
    /// A write started only when called, its reply not read.
    template<typename Fn> static std::function<QCoro::Task<>()> sending(Fn start)
    {
        return [start = std::move(start)]() mutable { return ignoringReply(start()); };
    }
    /// A write that nothing refuses but a failure, for runSave.
    template<typename T> static QCoro::Task<std::optional<QString>> noRefusal(QCoro::Task<T> write)
    {
        co_await std::move(write);
        co_return std::nullopt;
    }

private:
    WriteGate m_gate{lifetime()};
    BusyRowListModel *m_shownRows = nullptr;
};
