#include "LoadableViewModel.h"

#include "APIError.h"
#include "AppError.h"
#include "Notifications.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace {

bool isLostSignIn(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return e.isNotAuthenticated();
    } catch (...) {
        return false;
    }
}

} // namespace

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

LoadableViewModel::LoadableViewModel(QObject *parent)
    : QObject(parent)
    , m_board(std::make_shared<loadable_detail::LoadBoard>())
{
}

LoadableViewModel::~LoadableViewModel()
{
    m_lifetime.end();
}

void LoadableViewModel::handle(std::exception_ptr error)
{
    if (APIError::isCancellation(error))
        return;
    if (isLostSignIn(error)) {
        Notifications::instance().postSessionExpired();
        return;
    }
    const QString text = describeError(error);
    if (text == m_errorMessage)
        return;
    m_errorMessage = text;
    Q_EMIT errorMessageChanged();
}

QCoro::Task<> LoadableViewModel::load()
{
    if (m_isLoading)
        co_return;
    co_await drive();
}

QCoro::Task<> LoadableViewModel::reload()
{
    if (!m_isLoading) {
        co_await drive();
        co_return;
    }
    m_board->followUpWanted = true;
    // Named, not a temporary in the co_await expression: g++ 12 destroys such a temporary's members twice.
    loadable_detail::RunAwaiter followUp{m_board, m_board->started + 1};
    co_await followUp;
}

QCoro::QmlTask LoadableViewModel::loadTask()
{
    return load();
}

QCoro::Task<> LoadableViewModel::drive()
{
    const LifetimeToken alive = lifetime();
    const std::shared_ptr<loadable_detail::LoadBoard> board = m_board;

    m_isLoading = true;
    Q_EMIT isLoadingChanged();

    for (;;) {
        board->followUpWanted = false;
        ++board->started;
        Publish publish;
        std::exception_ptr error;
        try {
            publish = co_await fetch();
        } catch (...) {
            error = std::current_exception();
        }
        ++board->finished;
        if (!alive) {
            board->wake(true);
            co_return;
        }

        const bool more = board->followUpWanted;
        const bool lostSignIn = isLostSignIn(error);
        // A cancelled load changes nothing on screen.
        const bool cancelled = APIError::isCancellation(error);
        bool errorChanged = false;
        bool loadedChanged = false;
        // Once the screen shows data, a failed refresh keeps them and says so once, as a toast.
        QString refreshFailure;
        if (!error) {
            errorChanged = !m_errorMessage.isEmpty();
            loadedChanged = !m_hasLoadedOnce;
            m_errorMessage.clear();
            m_hasLoadedOnce = true;
        } else if (!lostSignIn && !cancelled) {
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
        // Posted last: the session-expiry observer may destroy this model.
        if (alive && lostSignIn)
            Notifications::instance().postSessionExpired();
        if (alive && !refreshFailure.isEmpty())
            Notifications::instance().postRefreshFailed(refreshFailure);
        if (!alive) {
            board->wake(true);
            co_return;
        }
        board->wake(false);
        if (!more)
            co_return;
    }
}
