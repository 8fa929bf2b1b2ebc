// The card tab at 100,000 cards: decoding, sorting and publishing the export against parsing it alone, one
// keystroke of search against a plain substring scan of the keys, and the memory the held list costs.
// Run a Release build: build/rel/bench/bench_cards (the ratios print first, then the benchmarks;
// BENCH_CARDS_NO_RATIOS=1 leaves the ratios out, for profiling one benchmark).
#include "APIClient.h"
#include "CardModels.h"
#include "CardsViewModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kCards = 100000;

/// The export as the back end writes it: 13 keys a card, ids ascending. Written as text, so that building it
/// leaves nothing behind to raise the memory figures but the reply's own bytes.
QByteArray cardExport(int count)
{
    static const char *statuses[] = {"unused", "used", "expired", "banned"};
    QByteArray out;
    out.reserve(qsizetype(count) * 300);
    out.append('[');
    for (int i = 0; i < count; ++i) {
        if (i)
            out.append(',');
        out.append("{\"id\":").append(QByteArray::number(i + 1));
        out.append(",\"key\":\"VT-").append(QByteArray::number(i).rightJustified(8, '0')).append("-ABCD-EFGH\"");
        out.append(",\"status\":\"").append(statuses[i % 4]).append('"');
        out.append(",\"duration_unit\":\"day\",\"duration_value\":30");
        out.append(",\"unbind_count\":").append(QByteArray::number(i % 3));
        out.append(",\"hwid\":\"").append(i % 2 ? QByteArray("none") : "HW-" + QByteArray::number(i)).append('"');
        out.append(",\"expire_date\":\"2027-01-01 08:00:00\"");
        out.append(",\"first_ip\":\"203.0.113.").append(QByteArray::number(i % 250)).append('"');
        out.append(",\"software\":\"演示软件 ").append(QByteArray::number(i % 7)).append('"');
        out.append(",\"last_seen_at\":\"2026-12-01 08:00:00\"");
        out.append(",\"remarks\":").append(i % 5 ? QByteArray("null") : QByteArray("\"渠道 A\""));
        out.append(",\"banned_at\":null}");
    }
    out.append(']');
    return out;
}

const QByteArray &body()
{
    static const QByteArray bytes = cardExport(kCards);
    return bytes;
}

/// What the client does with the reply, then the model's publication.
void decodeAndPublish(CardsViewModel &model, QByteArray bytes)
{
    model.publishCards(
        APIClient::decodeJSONArrayBody<Card>(QStringLiteral("/admin/card/export/json"), std::move(bytes)),
        CardStatusCounts{});
}

/// The baseline of one keystroke: a plain substring scan over the same lowercased keys.
qsizetype plainScan(const std::vector<QString> &keys, const QString &query)
{
    qsizetype hits = 0;
    for (const QString &k : keys)
        hits += k.contains(query);
    return hits;
}

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

qint64 statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void printRatios()
{
    // Memory first, before anything else raises the peak: idle, then the reply arrives and is published.
    // The reply is the client's own copy, which the decoder consumes, as in the app.
    const qint64 idle = statusKiB("VmRSS:");
    QByteArray reply = cardExport(kCards);
    const qint64 replyKiB = reply.size() / 1024;
    CardsViewModel held;
    decodeAndPublish(held, std::move(reply));
    const qint64 peak = statusKiB("VmHWM:");
    const qint64 holding = statusKiB("VmRSS:");
    std::printf("memory: reply %lld KiB, idle %lld KiB, peak %lld KiB (%.2fx the reply above idle, target <= 3x), "
                "holding %lld KiB\n",
                (long long)replyKiB, (long long)idle, (long long)peak, double(peak - idle) / double(replyKiB),
                (long long)holding);

    std::printf("the export is read %s\n", Card::decodeExport(body()) ? "straight from its bytes" : "as a document");
    const double parse = medianMs(7, [] { benchmark::DoNotOptimize(QJsonDocument::fromJson(body())); });
    // A first load fills an empty list; a reload decodes while the old list is still on screen, so its memory is
    // new to the process, and this machine's page faults weigh on it.
    const double firstLoad = medianMs(7, [] {
        CardsViewModel fresh;
        decodeAndPublish(fresh, body());
    });
    CardsViewModel model;
    const double reload = medianMs(7, [&model] { decodeAndPublish(model, body()); });
    std::printf("decode+sort+publish: first load %.1f ms, reload %.1f ms; fromJson alone: %.1f ms; ratios %.2f and "
                "%.2f (target <= 2)\n",
                firstLoad, reload, parse, firstLoad / parse, reload / parse);

    std::vector<QString> keys;
    keys.reserve(kCards);
    for (const Card &c : model.cards())
        keys.push_back(c.key.toLower());
    const QStringList queries{QStringLiteral("v"), QStringLiteral("vt-0004"), QStringLiteral("abcd-efgh"),
                              QStringLiteral("zzz"), QStringLiteral("203.0.113.7")};
    for (const QString &q : queries) {
        const double search = medianMs(15, [&model, &q] {
            model.setSearchText(q);
            model.setSearchText(QString());
        }) / 2;
        const double scan = medianMs(15, [&keys, &q] { benchmark::DoNotOptimize(plainScan(keys, q)); });
        std::printf("keystroke \"%s\": %.2f ms, plain scan: %.2f ms, ratio %.2f (target <= 3)\n", qPrintable(q),
                    search, scan, search / scan);
    }
    std::fflush(stdout);
}

void BM_ParseExport(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(body()));
    state.SetBytesProcessed(state.iterations() * body().size());
}
BENCHMARK(BM_ParseExport)->Unit(benchmark::kMillisecond);

void BM_DecodeSortPublish(benchmark::State &state)
{
    CardsViewModel model;
    body();
    for (auto _ : state)
        decodeAndPublish(model, body());
    state.SetBytesProcessed(state.iterations() * body().size());
}
BENCHMARK(BM_DecodeSortPublish)->Unit(benchmark::kMillisecond);

/// The client's decoding alone, without the model.
void BM_DecodeExport(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(APIClient::decodeJSONArrayBody<Card>(QStringLiteral("/admin/card/export/json"), body()));
    state.SetBytesProcessed(state.iterations() * body().size());
}
BENCHMARK(BM_DecodeExport)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State &state)
{
    CardsViewModel model;
    decodeAndPublish(model, body());
    const QString queries[] = {QStringLiteral("vt-0004"), QStringLiteral("vt-00042")};
    int i = 0;
    for (auto _ : state)
        model.setSearchText(queries[i++ % 2]);
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_PlainKeyScan(benchmark::State &state)
{
    CardsViewModel model;
    decodeAndPublish(model, body());
    std::vector<QString> keys;
    for (const Card &c : model.cards())
        keys.push_back(c.key.toLower());
    for (auto _ : state)
        benchmark::DoNotOptimize(plainScan(keys, QStringLiteral("vt-0004")));
}
BENCHMARK(BM_PlainKeyScan)->Unit(benchmark::kMillisecond);

void BM_StatusChip(benchmark::State &state)
{
    CardsViewModel model;
    decodeAndPublish(model, body());
    int i = 0;
    for (auto _ : state)
        model.setStatus(i++ % 2 ? CardStatus::Used : CardStatus::All);
}
BENCHMARK(BM_StatusChip)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("BENCH_CARDS_NO_RATIOS"))
        printRatios();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
