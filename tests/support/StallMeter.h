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
#include <thread>

/**
 * Measures how long the thread it is made on (the main thread, in tests) goes without handling its events while
 * the meter lives. A watcher thread posts a time-stamped call to that thread every 5 ms; each call records how
 * late it ran. A stall of n ms shows as a call about n ms late, however the stall came about (a long decode, a
 * layout, a blocking call), as long as the thread's event loop runs between stalls.
 */
class StallMeter
{
public:
    using Clock = std::chrono::steady_clock;

    explicit StallMeter(std::chrono::milliseconds period = std::chrono::milliseconds(5))
        : m_state(std::make_shared<State>())
        , m_receiver(std::make_unique<QObject>())
    {
        m_watcher = std::thread([state = m_state, receiver = m_receiver.get(), period] {
            std::unique_lock lock(state->mutex);
            while (!state->stopping) {
                const Clock::time_point posted = Clock::now();
                QMetaObject::invokeMethod(receiver, [state, posted] {
                    const auto late = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - posted);
                    state->worst = std::max<std::int64_t>(state->worst.load(), late.count());
                    state->calls.fetch_add(1);
                }, Qt::QueuedConnection);
                state->wake.wait_for(lock, period, [&state] { return state->stopping; });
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
    /// How many posted calls ran (a sanity check that the meter measured at all).
    [[nodiscard]] int calls() const { return m_state->calls.load(); }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        bool stopping = false;                ///< under mutex
        std::atomic<std::int64_t> worst{0};   ///< microseconds; written on the measured thread only
        std::atomic<int> calls{0};
    };

    std::shared_ptr<State> m_state;
    std::unique_ptr<QObject> m_receiver;
    std::thread m_watcher;
};
