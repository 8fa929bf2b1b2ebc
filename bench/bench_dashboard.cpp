// What a dashboard load costs against the local back end with a fixed reply latency: its five reads are in
// flight together, so the load should take about one reply's time. Each iteration times one single read
// and then one whole load, side by side, and the run ends by printing load / reply.
//
// Run: build/dev/bench/bench_dashboard [--latency-ms 200]   (VANTREL_DEVBACKEND_BIN names the back end;
// by default the one of this build)
#define VANTREL_DEVBACKEND_BIN ""
#include "../tests/e2e/DevBackend.h"
#include "../tests/support/RunTask.h"

#include "APIClient.h"
#include "DashboardViewModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

int latencyMs = 200;
std::unique_ptr<DevBackend> backend;
std::unique_ptr<APIClient> client;
double replyTotalMs = 0;
double loadTotalMs = 0;

bool setUp(QString *error)
{
    if (qEnvironmentVariableIsEmpty("VANTREL_DEVBACKEND_BIN"))
        qputenv("VANTREL_DEVBACKEND_BIN", QDir(QCoreApplication::applicationDirPath())
                                              .filePath(QStringLiteral("../devbackend/vantrel-devbackend"))
                                              .toUtf8());
    backend = std::make_unique<DevBackend>();
    if (!backend->start({QStringLiteral("--latency-ms"), QString::number(latencyMs), QStringLiteral("--no-update")},
                        error))
        return false;
    Settings settings;
    settings.baseUrl = backend->baseUrl();
    settings.extraCaFile = backend->certFile();
    settings.uaProduct = QStringLiteral("VantrelAdmin/1.0");
    settings.appVersion = QStringLiteral("1.8.1");
    client = std::make_unique<APIClient>(settings);
    APIClient::setShared(client.get());
    const LoginResult login = runTask(client->login(QStringLiteral("vendor"), QStringLiteral("vendor123")), 60000);
    if (!login.success) {
        *error = QStringLiteral("sign-in failed: ") + login.message.value_or(QString());
        return false;
    }
    return true;
}

double elapsedMs(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

void BM_DashboardLoadAgainstOneReply(benchmark::State &state)
{
    DashboardViewModel model;
    runTask(model.load(), 60000); // opens the connections the loads below reuse
    double replyMs = 0;
    double loadMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        runTask(client->getData(QString::fromLatin1(DashboardViewModel::UnreadPath)), 60000);
        const double reply = elapsedMs(timer);

        timer.restart();
        runTask(model.load(), 60000);
        const double load = elapsedMs(timer);
        if (!model.errorMessage().isEmpty()) {
            state.SkipWithError(model.errorMessage().toStdString().c_str());
            return;
        }
        replyMs += reply;
        loadMs += load;
        state.SetIterationTime((reply + load) / 1000);
    }
    replyTotalMs += replyMs;
    loadTotalMs += loadMs;
    const double n = double(state.iterations());
    state.counters["reply_ms"] = replyMs / n;
    state.counters["load_ms"] = loadMs / n;
    state.counters["load/reply"] = replyMs > 0 ? loadMs / replyMs : 0;
}
BENCHMARK(BM_DashboardLoadAgainstOneReply)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv) // NOLINT(bugprone-exception-escape): a failed run ends loudly
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--latency-ms")
            latencyMs = QByteArray(argv[i + 1]).toInt();
    }
    QString error;
    if (!setUp(&error)) {
        std::fprintf(stderr, "bench_dashboard: %s\n", qPrintable(error));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (replyTotalMs > 0) {
        const double ratio = loadTotalMs / replyTotalMs;
        std::printf("latency %d ms: dashboard load / one reply = %.3f (%s 1.15)\n", latencyMs, ratio,
                    ratio <= 1.15 ? "within" : "ABOVE");
    }
    APIClient::setShared(nullptr);
    client.reset();
    backend.reset();
    return 0;
}
