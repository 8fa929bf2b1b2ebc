/*
 * Tests three ways of putting work on other threads: a coroutine that awaits a worker and resumes
 * where it began, start-up work whose holder waits for the thread, and numbered pieces shared
 * between the caller and pool threads. The workers write to locals captured by reference, so the
 * work has to be over before those are read or go out of scope. An exception thrown in the work
 * has to come out on the calling side in all three.
 */
#include "RunTask.h"
#include "ThreadTask.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <vector>

/// Work on a thread: the awaited kind (runOnThread) and the start-up kind (startOnThread).
class TestThreadTask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runOnThreadResumesOnTheAwaitingThread_data()
    {
        QTest::addColumn<bool>("throws");
        // clang-format off
        QTest::newRow("value") << false;
        QTest::newRow("exception") << true;
        // clang-format on
    }

    void runOnThreadResumesOnTheAwaitingThread()
    {
        QFETCH(bool, throws);
        QThread *const main = QThread::currentThread();
        QThread *worker = nullptr;
        QThread *resumedOn = nullptr;
        // The closure is a named local because a coroutine lambda reads its captures through the
        // closure object, which must live until the coroutine ends.
        const auto run = [&]() -> QCoro::Task<int> {
            QCoro::Task<int> work = runOnThread([&worker, throws] {
                worker = QThread::currentThread();
                if (throws)
                    throw std::runtime_error("boom");
                return 7;
            });
            try {
                const int value = co_await std::move(work);
                resumedOn = QThread::currentThread();
                co_return value;
            } catch (...) {
                // Recorded here too, so the exception row also checks the resuming thread; the
                // rethrow carries the error on to runTask().
                resumedOn = QThread::currentThread();
                throw;
            }
        };
        if (throws)
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, runTask(run()));
        else
            QCOMPARE(runTask(run()), 7);
        QVERIFY(worker && worker != main);
        QCOMPARE(resumedOn, main);
    }

    void startupWorkGivesItsResultOrItsException()
    {
        StartupWork<int> value = startOnThread([] { return 42; });
        QVERIFY(value.valid());
        QCOMPARE(value.get(), 42);
        QCOMPARE(value.get(), 42); // read again after the join

        // The explicit int is needed: a body that only throws would be deduced as returning void.
        StartupWork<int> failing = startOnThread([]() -> int { throw std::runtime_error("boom"); });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, failing.get());

        StartupWork<void> none;
        QVERIFY(!none.valid());
        none.wait(); // nothing started: returns at once
    }

    void startupWorkIsWaitedForWhenItsKeeperGoes()
    {
        // The latch keeps the work unfinished until it has been moved. Both locals stand outside
        // the inner block because the thread still uses them while the keeper is being destroyed.
        std::latch release(1);
        std::atomic<bool> finished = false;
        {
            StartupWork<void> work = startOnThread([&] {
                release.wait();
                finished = true;
            });
            // Moved into a new keeper, the work is still the one waited for.
            StartupWork<void> keeper;
            keeper = std::move(work);
            // Released before the block ends, or the wait for the work there would never return.
            release.count_down();
        }
        QVERIFY(finished);
    }

    // Every piece is done once, by the caller and the pool's idle threads together; the first exception comes
    // back to the caller, and a pool thread that starts late never touches the finished call's work.
    void shareOnPoolDoesEachPieceOnce_data()
    {
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("helpers");
        QTest::newRow("none") << 0 << 3;
        QTest::newRow("one, on the caller") << 1 << 3;
        QTest::newRow("many, caller alone") << 50 << 0;
        QTest::newRow("many, with helpers") << 500 << 3;
    }

    void shareOnPoolDoesEachPieceOnce()
    {
        QFETCH(int, pieces);
        QFETCH(int, helpers);
        std::vector<std::atomic<int>> done(static_cast<size_t>(pieces));
        std::atomic<int> threads = 0;
        // Each run of this body counts one thread, and take() hands out indexes until it returns
        // empty. The body must run at least once even with 0 pieces.
        shareOnPool(size_t(pieces), helpers, [&](const auto &take) {
            ++threads;
            while (const std::optional<size_t> i = take())
                ++done[*i];
        });
        for (const std::atomic<int> &d : done)
            QCOMPARE(d.load(), 1);
        QVERIFY(threads >= 1 && threads <= helpers + 1);

        if (pieces < 2)
            return;
        std::atomic<int> after = 0;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, shareOnPool(size_t(pieces), helpers, [&](const auto &take) {
                                     while (const std::optional<size_t> i = take()) {
                                         // Piece 1 throws before it is counted, so with 50 pieces
                                         // the count reaches 49 at most, however the threads
                                         // interleave.
                                         if (*i == 1)
                                             throw std::runtime_error("piece");
                                         ++after;
                                     }
                                 }));
        QVERIFY(after < pieces);
        QThreadPool::globalInstance()->waitForDone();
    }
};

QTEST_GUILESS_MAIN(TestThreadTask)
#include "tst_threadtask.moc"
