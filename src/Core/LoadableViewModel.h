#pragma once

#include "LifetimeGuard.h"
#include "Outcome.h"
#include "RequestScope.h"
#include "ScopedClient.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroQmlTask>
#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace loadable_detail {
/// The loads of one model, shared with the coroutines that wait for them (it outlives the model).
struct LoadBoard {
    quint64 started = 0;
    quint64 finished = 0;
    bool followUpWanted = false;
    struct Waiter {
        quint64 run;
        std::coroutine_handle<> handle;
    };
    std::vector<Waiter> waiters;

    /// Resumes, on the next turn of the event loop, the waiters whose run has finished (all of them when
    /// the model is gone).
    void wake(bool everyone);
};

struct RunAwaiter {
    std::shared_ptr<LoadBoard> board;
    quint64 run;
    bool await_ready() const noexcept { return board->finished >= run; }
    void await_suspend(std::coroutine_handle<> handle) { board->waiters.push_back({run, handle}); }
    void await_resume() const noexcept {}
};
} // namespace loadable_detail

/**
 * The base of every screen model: the three observable facts about a screen's data, the content state the
 * screen shows from them, the one place where errors end up (handle), and the load cycle every screen shares.
 *
 * A subclass implements fetch(): it sends the screen's requests and, when every required one succeeded,
 * gives the step that publishes the results; it throws otherwise. The base runs it in one of two modes:
 * - LoadMode::Join (the screens): load() returns at once while a load runs (pull-to-refresh, the refresh
 *   button, retry, first show); reload() is for after a change (a command, a generation, an import): while
 *   a load runs it asks for exactly one more load after it and resumes when that one has finished, so the
 *   screen never keeps a list older than the change it just made;
 * - LoadMode::Supersede (the operations-center sections): load() and reload() cancel the running load's
 *   requests and start anew.
 * fetch() sends its requests through loadRequests(), the client bound to that one load, which carries the
 * load's scope with it (a request sent after a co_await belongs to the load too): they are cancelled when the
 * load is superseded or abandoned and when the model is destroyed, and the awaiting coroutines resume with
 * the cancellation. A cancelled, superseded or abandoned load ends silently: it writes no data,
 * reports no error and leaves isLoading to its successor.
 * On success the base clears errorMessage and sets hasLoadedOnce, then runs the publish step; on failure
 * the data stay as they were and the error goes to handle() (or to the failure reporter a subclass set);
 * isLoading is true from start to end. Every value that changes together is assigned before any NOTIFY is
 * emitted.
 *
 * After each co_await a coroutine may touch `this` only when its lifetime() token is still alive: a screen
 * can be destroyed while its request is in flight (work on a pool thread, say, is not cancelled with it). A
 * fetch() checks currentLoad() instead, which also ends when the load is superseded.
 *
 * @code
 * QCoro::Task<LoadableViewModel::Publish> SecurityCenterViewModel::fetch()
 * {
 *     // Both taken first: they belong to this load, not to one that may replace it.
 *     const LifetimeToken current = currentLoad();
 *     const ScopedClient api = loadRequests();
 *     // Started together, in this order; all() waits for both, and the first failure ends the other.
 *     QCoro::Task<Summary> summary = api.getJSON<Summary>(SummaryPath);
 *     QCoro::Task<Page> page = api.getJSON<Page>(IncidentsPath);
 *     auto [s, p] = co_await api.all(std::move(summary), std::move(page));
 *     if (!current)
 *         co_return Publish();
 *     // Touch members only inside the step: the base runs it only while the model lives.
 *     co_return [this, s = std::move(s), p = std::move(p)] {
 *         m_snapshot = s.data;          // assign everything first ...
 *         m_incidents->setItems(p.data.items);
 *         Q_EMIT snapshotChanged();     // ... then notify
 *     };
 * }
 *
 * QCoro::Task<QString> BillingViewModel::sendRedemption(WriteGate::Claim claim, QString code)
 * {
 *     const LifetimeToken alive = lifetime();
 *     // settle() catches what the call throws; the outcome is looked at only once the model is known to live.
 *     const Outcome<QByteArray> reply = co_await settle(
 *         [&] { return APIClient::shared()->sendJSON(postMethod(), RedeemPath, redeemBody(code)); });
 *     if (reply.error) {
 *         const QString failure = failureText(reply.error, u"兑换失败");
 *         claim.release();
 *         if (alive)
 *             handle(reply.error);
 *         co_return failure;
 *     }
 *     if (alive)
 *         co_await reload();
 *     ...
 * }
 * @endcode
 * A write is not bound to a load: it is sent once and runs to its end, and only its caller's lifetime() is
 * checked after it.
 */
class LoadableViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("LoadableViewModel is the base of the screen models")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    /// "" when there is none.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasLoadedOnce READ hasLoadedOnce NOTIFY hasLoadedOnceChanged)
    /// What the screen shows in place of its content, from the three facts and hasContent().
    Q_PROPERTY(ContentState contentState READ contentState NOTIFY contentStateChanged)

public:
    using Publish = std::function<void()>;

    /// Until a load has succeeded once, a running load shows the loading view and a failed one the error
    /// view; afterwards the screen keeps its data (Content, or Empty when it has nothing to list).
    enum ContentState { Loading, Error, Content, Empty };
    Q_ENUM(ContentState)

    enum class LoadMode { Join, Supersede };

    /**
     * What contentState shows of the loads. Screen: Loading and Error only until the first success, the data
     * on screen afterwards. Section (the operations center's): Loading during every load and never Error, since
     * its failures are reported as toasts and its last data stay beneath.
     */
    enum class StateRule { Screen, Section };

    explicit LoadableViewModel(QObject *parent = nullptr, LoadMode mode = LoadMode::Join);
    ~LoadableViewModel() override;

    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] QString errorMessage() const { return m_errorMessage; }
    [[nodiscard]] bool hasLoadedOnce() const { return m_hasLoadedOnce; }
    [[nodiscard]] ContentState contentState() const;

    /**
     * A lost sign-in posts the session-expired notification and changes nothing; any other error becomes
     * errorMessage. Call it last: an observer of either may destroy this model.
     */
    void handle(std::exception_ptr error);
    /**
     * A lost sign-in posts the session-expired notification (the shell ends the session); whether it was one.
     * For a read outside a load (a sheet's own list): it ends the session as every load does.
     */
    static bool endSessionIfLost(const std::exception_ptr &error);

    /// Loads the screen's data; returns at once when a load runs.
    QCoro::Task<> load();
    /// Loads after a change; when a load runs, waits for exactly one more after it.
    QCoro::Task<> reload();

    /// load() for QML (pull-to-refresh waits for it).
    Q_INVOKABLE QCoro::QmlTask loadTask();
    /// A tab shown again: loads while no load has succeeded yet and none runs; whether it started one.
    Q_INVOKABLE bool loadIfNeeded();

Q_SIGNALS:
    void isLoadingChanged();
    void errorMessageChanged();
    void hasLoadedOnceChanged();
    void contentStateChanged();

protected:
    /// One load: the screen's requests; gives the step that publishes them, or throws.
    virtual QCoro::Task<Publish> fetch() = 0;
    /// Whether the screen has something to show once loaded; Empty otherwise. Call contentMayHaveChanged()
    /// when it changes outside a load (a search narrowing the list).
    [[nodiscard]] virtual bool hasContent() const { return true; }
    void contentMayHaveChanged();

    /// Failures of loads go here instead of errorMessage and the refresh toast (called last: it may destroy
    /// the model). Cancelled and superseded loads never reach it.
    void setFailureReporter(std::function<void(std::exception_ptr)> report) { m_reportFailure = std::move(report); }
    /// Set once, when the model is built.
    void setStateRule(StateRule rule) { m_stateRule = rule; }

    /// Alive while the running load is current: not superseded, not abandoned, not followed by another, the
    /// model alive. Taken at the start of fetch().
    [[nodiscard]] LifetimeToken currentLoad() const { return m_load->token(); }
    /// The client bound to the running load's requests. Taken at the start of fetch(), as currentLoad().
    [[nodiscard]] ScopedClient loadRequests() const { return {APIClient::shared(), m_run}; }
    /**
     * Ends the running load silently: its requests are cancelled and it publishes nothing. Supersede mode
     * clears isLoading at once; a joining load clears it when its fetch() has ended, which a fetch() waiting
     * on loadRequests() does at once.
     */
    void abandonLoad();

    [[nodiscard]] LifetimeToken lifetime() const { return m_lifetime.token(); }
    /// For a subclass destructor that does work (aborting requests, say): call it first.
    void endLifetime();

private:
    QCoro::Task<> drive();
    QCoro::Task<> supersede();
    /// The end of one load, success or failure: assigns, publishes, notifies, reports. False when the
    /// model went away on the way.
    bool finish(Publish publish, std::exception_ptr error, bool more, const LifetimeToken &alive);
    /// Ends the running load's token and cancels its requests; the next load gets fresh ones.
    void endCurrentLoad();
    /// A joining model's next run: a fresh token and request scope, the last run's let go.
    void beginRun();

    LifetimeGuard m_lifetime;
    LoadMode m_mode;
    std::shared_ptr<loadable_detail::LoadBoard> m_board;
    /// The parent of every load's scope, cancelled when the model goes: a request a load started and left
    /// running ends then too. A joining model keeps one for its whole life; a superseding one replaces it with
    /// each load, cancelling the old.
    RequestScope m_scope;
    /// The requests loadRequests() sends: one scope for each load, under m_scope.
    RequestScope m_run = m_scope.child();
    std::unique_ptr<LifetimeGuard> m_load = std::make_unique<LifetimeGuard>();
    std::function<void(std::exception_ptr)> m_reportFailure;
    StateRule m_stateRule = StateRule::Screen;
    bool m_isLoading = false;
    QString m_errorMessage;
    bool m_hasLoadedOnce = false;
    ContentState m_shownState = Content;
};
