#pragma once

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

/// Thrown by runTask when the task did not finish in time.
class TaskTimedOut : public std::runtime_error
{
public:
    TaskTimedOut() : std::runtime_error("the task did not finish in time") {}
};

namespace runtask_detail {

template<typename T> struct State {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

template<> struct State<void> {
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

template<typename T> QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<State<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            state->value.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

} // namespace runtask_detail

/**
 * Runs a task to completion in a local event loop (tests only): gives its value or rethrows its exception.
 * Throws TaskTimedOut when it has not finished within timeoutMs; the task then keeps running unobserved.
 */
template<typename T> T runTask(QCoro::Task<T> task, int timeoutMs = 20000)
{
    auto state = std::make_shared<runtask_detail::State<T>>();
    runtask_detail::drive<T>(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        loop.exec();
        state->loop = nullptr;
    }
    if (!state->done)
        throw TaskTimedOut();
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

/// Runs the task and gives the exception it threw, or none when it succeeded.
template<typename E, typename T> std::optional<E> runTaskError(QCoro::Task<T> task, int timeoutMs = 20000)
{
    try {
        runTask(std::move(task), timeoutMs);
    } catch (const E &e) {
        return e;
    }
    return std::nullopt;
}
