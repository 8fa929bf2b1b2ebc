#include "LoadableViewModel.h"

#include "APIError.h"
#include "AppError.h"
#include "Logging.h"
#include "Notifications.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

void loadable_detail::LoadBoard::wake(bool everyone)
{
    std::vector<std::coroutine_handle<>> ready;
    std::erase_if(waiters, [&](const Waiter &waiter) {
        if (!everyone && waiter.run > finished)
            return false;
        ready.push_back(waiter.handle);
        return true;
    });
    // Resumed from the event loop, not from inside the load that is ending.
    for (std::coroutine_handle<> handle : ready)
        QTimer::singleShot(0, QCoreApplication::instance(), [handle] { handle.resume(); });
}

LoadableViewModel::LoadableViewModel(QObject *parent, LoadMode mode)
    : QObject(parent)
    , m_mode(mode)
    , m_board(std::make_shared<loadable_detail::LoadBoard>())
{}

LoadableViewModel::~LoadableViewModel() { endLifetime(); }

void LoadableViewModel::endLifetime()
{
    // First: cancel() resumes a waiting load at once, and it must find the model gone.
    m_lifetime.end();
    m_load->end();
    // A load must not outlive its screen: its coroutine would resume, when the reply came, in a freed object.
    m_scope.cancel();
}

LoadableViewModel::ContentState LoadableViewModel::contentState() const
{
    const bool section = m_stateRule == StateRule::Section;
    if (m_isLoading && (section || !m_hasLoadedOnce))
        return Loading;
    if (!section && !m_hasLoadedOnce && !m_errorMessage.isEmpty())
        return Error;
    return hasContent() ? Content : Empty;
}

void LoadableViewModel::contentMayHaveChanged()
{
    const ContentState state = contentState();
    if (state == m_shownState)
        return;
    m_shownState = state;
    Q_EMIT contentStateChanged();
}

bool LoadableViewModel::endSessionIfLost(const std::exception_ptr &error)
{
    if (!APIError::isLostSignIn(error))
        return false;
    Notifications::instance().postSessionExpired();
    return true;
}

void LoadableViewModel::handle(std::exception_ptr error)
{
    if (APIError::isCancellation(error) || endSessionIfLost(error))
        return;
    const QString text = describeError(error);
    if (text == m_errorMessage)
        return;
    m_errorMessage = text;
    Q_EMIT errorMessageChanged();
    contentMayHaveChanged();
}

QCoro::Task<> LoadableViewModel::load()
{
    if (m_mode == LoadMode::Supersede) {
        co_await supersede();
        co_return;
    }
    if (m_isLoading)
        co_return;
    co_await drive();
}

QCoro::Task<> LoadableViewModel::reload()
{
    if (m_mode == LoadMode::Supersede) {
        // The new load reads after the change; the one it replaces ends silently.
        co_await supersede();
        co_return;
    }
    if (!m_isLoading) {
        co_await drive();
        co_return;
    }
    m_board->followUpWanted = true;
    qCDebug(lcLoad) << metaObject()->className() << "load joined: one more follows";
    // Named, not a temporary in the co_await expression: g++ 12 destroys such a temporary's members twice.
    loadable_detail::RunAwaiter followUp{m_board, m_board->started + 1};
    co_await followUp;
}

QCoro::QmlTask LoadableViewModel::loadTask() { return load(); }

bool LoadableViewModel::loadIfNeeded()
{
    if (m_hasLoadedOnce || m_isLoading)
        return false;
    load(); // runs up to its requests before it returns
    return true;
}

void LoadableViewModel::endCurrentLoad()
{
    // The old load is stale before its requests are aborted: it resumes inside cancel() and must end silently.
    m_load->end();
    m_load = std::make_unique<LifetimeGuard>();
    const RequestScope old = std::exchange(m_scope, RequestScope());
    m_run = m_scope.child();
    old.cancel();
}

void LoadableViewModel::beginRun()
{
    // The model's scope stays: what the last run left in flight under it still ends with the model.
    m_load->end();
    m_load = std::make_unique<LifetimeGuard>();
    m_run = m_scope.child();
}

void LoadableViewModel::abandonLoad()
{
    qCDebug(lcLoad) << metaObject()->className() << "load abandoned";
    if (m_mode == LoadMode::Join) {
        // The running fetch resumes inside cancel() and ends as cancelled: drive() sees its load gone.
        m_load->end();
        m_load = std::make_unique<LifetimeGuard>();
        const RequestScope run = m_run;
        run.cancel();
        return;
    }
    endCurrentLoad();
    if (!m_isLoading)
        return;
    m_isLoading = false;
    Q_EMIT isLoadingChanged();
    contentMayHaveChanged();
}

QCoro::Task<> LoadableViewModel::supersede()
{
    const LifetimeToken alive = lifetime();
    qCDebug(lcLoad) << metaObject()->className() << (m_isLoading ? "load started, superseding" : "load started");
    endCurrentLoad();
    const LifetimeToken current = currentLoad();
    if (!m_isLoading) {
        m_isLoading = true;
        Q_EMIT isLoadingChanged();
        contentMayHaveChanged();
    }
    QCoro::Task<Outcome<Publish>> fetching = settle([this] { return fetch(); });
    Outcome<Publish> outcome = co_await std::move(fetching);
    // Superseded, abandoned or gone: the load that replaced it owns the screen.
    if (!current)
        co_return;
    finish(std::move(outcome.value).value_or(Publish()), outcome.error, false, alive);
}

QCoro::Task<> LoadableViewModel::drive()
{
    const LifetimeToken alive = lifetime();
    const std::shared_ptr<loadable_detail::LoadBoard> board = m_board;

    m_isLoading = true;
    Q_EMIT isLoadingChanged();
    contentMayHaveChanged();

    for (;;) {
        board->followUpWanted = false;
        ++board->started;
        beginRun();
        qCDebug(lcLoad) << metaObject()->className() << "load started";
        const LifetimeToken current = currentLoad();
        QCoro::Task<Outcome<Publish>> fetching = settle([this] { return fetch(); });
        Outcome<Publish> outcome = co_await std::move(fetching);
        ++board->finished;
        if (!alive) {
            board->wake(true);
            co_return;
        }
        // Abandoned: it ends as a cancelled load, whatever its fetch() gave.
        if (!current)
            outcome = {std::nullopt, std::make_exception_ptr(APIError::cancelled())};

        const bool more = board->followUpWanted;
        if (!finish(std::move(outcome.value).value_or(Publish()), outcome.error, more, alive)) {
            board->wake(true);
            co_return;
        }
        board->wake(false);
        if (!more)
            co_return;
    }
}

bool LoadableViewModel::finish(Publish publish, std::exception_ptr error, bool more, const LifetimeToken &alive)
{
    // A cancelled load changes nothing on screen.
    const bool cancelled = APIError::isCancellation(error);
    qCDebug(lcLoad) << metaObject()->className() << "load ended:"
                    << (!error      ? "loaded"
                        : cancelled ? "cancelled"
                                    : "failed");
    // A subclass with its own reporter hears of every other failure, a lost sign-in included.
    const bool reported = error && !cancelled && m_reportFailure;
    const bool lostSignIn = !reported && APIError::isLostSignIn(error);
    bool errorChanged = false;
    bool loadedChanged = false;
    // Once the screen shows data, a failed refresh keeps them and says so once, as a toast.
    QString refreshFailure;
    if (!error) {
        errorChanged = !m_errorMessage.isEmpty();
        loadedChanged = !m_hasLoadedOnce;
        m_errorMessage.clear();
        m_hasLoadedOnce = true;
    } else if (!reported && !lostSignIn && !cancelled) {
        const QString text = describeError(error);
        errorChanged = text != m_errorMessage;
        m_errorMessage = text;
        if (m_hasLoadedOnce && !more)
            refreshFailure = text;
    }
    if (!more)
        m_isLoading = false;

    if (publish)
        publish();
    if (errorChanged)
        Q_EMIT errorMessageChanged();
    if (loadedChanged)
        Q_EMIT hasLoadedOnceChanged();
    if (!more)
        Q_EMIT isLoadingChanged();
    if (alive)
        contentMayHaveChanged();
    // Posted last: the session-expiry observer may destroy this model.
    if (alive && lostSignIn)
        endSessionIfLost(error);
    if (alive && !refreshFailure.isEmpty())
        Notifications::instance().postRefreshFailed(refreshFailure);
    if (alive && reported) {
        const std::function<void(std::exception_ptr)> report = m_reportFailure;
        report(error);
    }
    return bool(alive);
}
