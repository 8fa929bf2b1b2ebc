// Ends an application with keychain calls still queued, then reports how each call ended and whether its
// coroutine frame was freed. tst_keychain runs it; a frame left suspended would also show as a leak under ASan.
#include "APIError.h"
#include "DeviceIdentity.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cstdio>

namespace {

int freedFrames = 0;

struct FrameMark {
    ~FrameMark() { ++freedFrames; }
};

QCoro::Task<> readAndReport(KeychainStore store, int index, bool *done)
{
    const FrameMark mark;
    try {
        co_await store.read(QStringLiteral("probe"));
        std::printf("read %d\n", index);
    } catch (const APIError &e) {
        std::printf("%s %d\n", e.isCancelled() ? "cancelled" : "failed", index);
    }
    std::fflush(stdout);
    *done = true;
}

} // namespace

int main(int argc, char **argv)
{
    constexpr int calls = 5;
    const KeychainStore store(QString::fromLocal8Bit(argc > 1 ? argv[1] : "com.vantrel.test.exit-probe"));
    bool done[calls] = {};
    {
        QCoreApplication app(argc, argv);
        // The first call comes back, so the keychain thread is running and answering.
        readAndReport(store, 0, &done[0]);
        const QDeadlineTimer deadline(20000);
        while (!done[0] && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        // These are handed in, and the application ends before any event of theirs is processed.
        for (int i = 1; i < calls - 1; ++i)
            readAndReport(store, i, &done[i]);
    }
    // Made once the application has ended.
    readAndReport(store, calls - 1, &done[calls - 1]);
    std::printf("freed %d of %d\n", freedFrames, calls);
    return 0;
}
