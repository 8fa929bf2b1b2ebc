#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <cstdio>
#include <string>
#include <thread>

#include <unistd.h>

/**
 * Measures how long the thread it is made on (the main thread, in tests) goes without handling its events while
 * the meter lives. A watcher thread posts a time-stamped call to that thread every 5 ms; each call records how
 * late it ran. A stall of n ms shows as a call about n ms late, however the stall came about (a long decode, a
 * layout, a blocking call), as long as the thread's event loop runs between stalls.
 *
 * On a loaded machine a call is also late while the thread only waits for a free core. The kernel counts that
 * wait per thread (schedstat), so each call also records its delay less that wait (worstHeldMs): the time the
 * thread was held by its own work or by blocking, whatever else the machine runs.
 */
class StallMeter
{
public:
    using Clock = std::chrono::steady_clock;

    explicit StallMeter(std::chrono::milliseconds period = std::chrono::milliseconds(5))
        : m_state(std::make_shared<State>())
        , m_receiver(std::make_unique<QObject>())
    {
        m_state->schedstat = "/proc/self/task/" + std::to_string(::gettid()) + "/schedstat";
        // The first call is posted here, so that even a stop right away has measured once.
        post(m_state, m_receiver.get());
        m_watcher = std::thread([state = m_state, receiver = m_receiver.get(), period] {
            std::unique_lock lock(state->mutex);
            while (!state->stopping) {
                state->wake.wait_for(lock, period, [&state] { return state->stopping; });
                if (!state->stopping)
                    post(state, receiver);
            }
        });
    }

    ~StallMeter()
    {
        stop();
        // Calls still queued for the receiver go with it.
    }

    StallMeter(const StallMeter &) = delete;
    StallMeter &operator=(const StallMeter &) = delete;

    /// Stops measuring; the figures keep what was measured until then. The calls already posted are handled
    /// first, so a stall that is still going on when stop() is called counts too.
    void stop()
    {
        if (!m_watcher.joinable())
            return;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->stopping = true;
        }
        m_state->wake.notify_all();
        m_watcher.join();
        QCoreApplication::sendPostedEvents(m_receiver.get());
    }

    /// The longest delay of a posted call so far, in milliseconds.
    [[nodiscard]] double worstMs() const { return double(m_state->worst.load()) / 1000.0; }
    /// The longest delay of a posted call less the time the thread waited for a core meanwhile, in milliseconds.
    [[nodiscard]] double worstHeldMs() const { return double(m_state->worstHeld.load()) / 1000.0; }
    /// How many posted calls ran (a sanity check that the meter measured at all).
    [[nodiscard]] int calls() const { return m_state->calls.load(); }

private:
    /// How long the thread has waited on a run queue so far; 0 when the kernel does not say, so that a delay
    /// then counts whole.
    static std::int64_t queuedMicroseconds(const std::string &schedstat)
    {
        std::FILE *file = std::fopen(schedstat.c_str(), "r");
        if (!file)
            return 0;
        unsigned long long running = 0;
        unsigned long long waiting = 0;
        const bool read = std::fscanf(file, "%llu %llu", &running, &waiting) == 2;
        std::fclose(file);
        return read ? std::int64_t(waiting / 1000) : 0;
    }

    struct State;

    static void post(const std::shared_ptr<State> &state, QObject *receiver)
    {
        const Clock::time_point posted = Clock::now();
        const std::int64_t postedWait = queuedMicroseconds(state->schedstat);
        QMetaObject::invokeMethod(
            receiver,
            [state, posted, postedWait] {
                const auto late = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - posted);
                state->worst = std::max<std::int64_t>(state->worst.load(), late.count());
                const std::int64_t held = late.count() - (queuedMicroseconds(state->schedstat) - postedWait);
                state->worstHeld = std::max<std::int64_t>(state->worstHeld.load(), held);
                state->calls.fetch_add(1);
            },
            Qt::QueuedConnection);
    }

    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        bool stopping = false;                  ///< under mutex
        std::string schedstat;                  ///< the measured thread's scheduler figures; set before the watcher
        std::atomic<std::int64_t> worst{0};     ///< microseconds; written on the measured thread only
        std::atomic<std::int64_t> worstHeld{0}; ///< microseconds; written on the measured thread only
        std::atomic<int> calls{0};
    };

    std::shared_ptr<State> m_state;
    std::unique_ptr<QObject> m_receiver;
    std::thread m_watcher;
};
