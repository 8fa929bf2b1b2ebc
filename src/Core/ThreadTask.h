#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace thread_task_detail {

struct LaterDelete {
    void operator()(QObject *object) const { object->deleteLater(); }
};

template<typename R> struct State {
    std::coroutine_handle<> handle;
    // The awaiting thread's object that the result is delivered through. It goes later than the coroutine's
    // frame, which may end inside that very delivery.
    std::unique_ptr<QObject, LaterDelete> context{new QObject};
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
    std::exception_ptr error;
};

/// Runs the function on a pool thread and resumes the awaiting coroutine in its own thread with the outcome.
/// QCoro may copy an awaiter, so every copy shares one state.
template<typename R, typename Fn> class Awaiter
{
public:
    explicit Awaiter(Fn fn)
        : m_state(std::make_shared<State<R>>())
        , m_fn(std::make_shared<std::optional<Fn>>(std::move(fn)))
    {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_state->handle = handle;
        // QThreadPool takes a copyable function, so the work goes in behind a shared pointer.
        QThreadPool::globalInstance()->start([state = m_state, fn = std::move(m_fn)] {
            try {
                if constexpr (std::is_void_v<R>) {
                    (**fn)();
                    state->value = true;
                } else {
                    state->value.emplace((**fn)());
                }
            } catch (...) {
                state->error = std::current_exception();
            }
            // What the work holds (a reply's bytes, say) is freed here, not on the awaiting thread.
            fn->reset();
            QMetaObject::invokeMethod(
                state->context.get(), [state] { state->handle.resume(); }, Qt::QueuedConnection);
        });
    }

    R await_resume()
    {
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        if constexpr (!std::is_void_v<R>)
            return std::move(*m_state->value);
    }

private:
    std::shared_ptr<State<R>> m_state;
    std::shared_ptr<std::optional<Fn>> m_fn;
};

} // namespace thread_task_detail

/**
 * Runs fn() on a thread of the global pool and gives its result (or rethrows its exception) in the awaiting
 * thread, which needs a running event loop; that thread stays free meanwhile. fn must not touch objects of the
 * awaiting thread: give it values (implicitly shared Qt values are fine). The awaiting coroutine checks after the
 * co_await whether what it works for still lives; the work itself always runs to its end.
 */
template<typename Fn> QCoro::Task<std::invoke_result_t<Fn &>> runOnThread(Fn fn)
{
    using R = std::invoke_result_t<Fn &>;
    // Named, not a temporary in the co_await: g++ 12 destroys such a temporary's members twice.
    thread_task_detail::Awaiter<R, Fn> awaiter(std::move(fn));
    if constexpr (std::is_void_v<R>)
        co_await awaiter;
    else
        co_return co_await awaiter;
}

/**
 * Start-up work that a later step of the launch waits for without an event loop (the font configuration
 * before the first text, the TLS trust before the first request): it runs at once on a thread of its own, so
 * that it neither waits for nor holds a pool thread, and wait() or get() blocks until it is done and joins that
 * thread. Its keeper waits for it before what the work uses goes away; the destructor waits too. Call wait()
 * and get() on one thread (the main thread). Everything else on a thread is runOnThread.
 */
template<typename R> class StartupWork
{
public:
    StartupWork() = default;
    explicit StartupWork(std::packaged_task<R()> task) : m_result(task.get_future().share()), m_thread(std::move(task))
    {}
    StartupWork(StartupWork &&) noexcept = default;
    StartupWork &operator=(StartupWork &&other) noexcept
    {
        wait();
        m_result = std::move(other.m_result);
        m_thread = std::move(other.m_thread);
        return *this;
    }
    StartupWork(const StartupWork &) = delete;
    StartupWork &operator=(const StartupWork &) = delete;
    ~StartupWork() { wait(); }

    /// Whether work was started.
    [[nodiscard]] bool valid() const { return m_result.valid(); }
    /// Blocks until the work has ended; at once when it has or none was started.
    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    /// Waits and gives the work's result; rethrows what it threw.
    template<typename T = R>
    requires(!std::is_void_v<T>) const T &get()
    {
        wait();
        return m_result.get();
    }

private:
    std::shared_future<R> m_result;
    std::thread m_thread;
};

/// Starts fn() on a thread of its own; see StartupWork.
template<typename Fn> [[nodiscard]] StartupWork<std::invoke_result_t<Fn &>> startOnThread(Fn fn)
{
    using R = std::invoke_result_t<Fn &>;
    return StartupWork<R>(std::packaged_task<R()>(std::move(fn)));
}

namespace thread_task_detail {

/// What the threads of one shareOnPool call share. A pool thread that starts after the call has returned finds
/// it closed and leaves at once: the work itself lives on the caller's stack.
struct Shared {
    std::atomic<size_t> next{0};
    size_t count = 0;
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    bool closed = false;
    std::exception_ptr error;
    std::function<void(const std::function<std::optional<size_t>()> &)> *work = nullptr;

    std::optional<size_t> take()
    {
        const size_t i = next.fetch_add(1, std::memory_order_relaxed);
        return i < count ? std::optional<size_t>(i) : std::nullopt;
    }
    void run()
    {
        try {
            (*work)([this] { return take(); });
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!error)
                error = std::current_exception();
            next.store(count, std::memory_order_relaxed); // the others stop at their next take()
        }
    }
};

} // namespace thread_task_detail

/// How many helpers work that mostly moves memory takes: past a few threads the memory, not the cores, sets the
/// pace, and the rest of the machine keeps its cores.
inline int memoryBoundHelpers() { return std::clamp(QThread::idealThreadCount() - 1, 0, 3); }

/**
 * Work split into `count` pieces, done side by side by the calling thread and by up to `helpers` threads of the
 * global pool that are idle now (none is waited for). Each thread calls work(take) once: take() gives the next
 * piece's index, or none when all are taken, so a thread sets up what it needs once for all its pieces. Returns
 * when every piece taken is done, and rethrows the first exception (the pieces not yet taken are then left).
 * For a worker thread's own heavy work: the calling thread blocks meanwhile.
 */
template<typename Work> void shareOnPool(size_t count, int helpers, Work work)
{
    std::function<void(const std::function<std::optional<size_t>()> &)> body = std::move(work);
    auto shared = std::make_shared<thread_task_detail::Shared>();
    shared->count = count;
    shared->work = &body;
    const int wanted = int(std::min<size_t>(count > 0 ? count - 1 : 0, size_t(std::max(helpers, 0))));
    for (int i = 0; i < wanted; ++i) {
        const bool started = QThreadPool::globalInstance()->tryStart([shared] {
            {
                const std::lock_guard lock(shared->mutex);
                if (shared->closed)
                    return;
                ++shared->running;
            }
            shared->run();
            const std::lock_guard lock(shared->mutex);
            if (--shared->running == 0)
                shared->idle.notify_all();
        });
        if (!started)
            break;
    }
    shared->run();
    std::unique_lock lock(shared->mutex);
    shared->closed = true;
    shared->idle.wait(lock, [&] { return shared->running == 0; });
    if (shared->error)
        std::rethrow_exception(shared->error);
}
