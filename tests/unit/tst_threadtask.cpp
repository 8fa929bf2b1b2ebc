#include "RunTask.h"
#include "ThreadTask.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <latch>
#include <stdexcept>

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

        StartupWork<int> failing = startOnThread([]() -> int { throw std::runtime_error("boom"); });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, failing.get());

        StartupWork<void> none;
        QVERIFY(!none.valid());
        none.wait(); // nothing started: returns at once
    }

    void startupWorkIsWaitedForWhenItsKeeperGoes()
    {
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
            release.count_down();
        }
        QVERIFY(finished);
    }
};

QTEST_GUILESS_MAIN(TestThreadTask)
#include "tst_threadtask.moc"
