// The card tab at 100,000 and 1,000,000 cards: decoding, sorting and publishing the export against parsing it
// alone, one keystroke of search against a plain scan of the packed text it searches (and, for scale, a case-blind
// scan of the same four fields of the same cards), and
// the memory a load costs through the network path (the client fetching the export from the local back end).
// Each ratio comes from interleaved runs, median of 7 (15 for keystrokes).
// Run a Release build: build/rel/bench/bench_cards (the ratios print first, then the benchmarks;
// BENCH_CARDS_NO_RATIOS=1 leaves the ratios out, for profiling one benchmark, BENCH_CARDS_ONLY_RATIOS=1 the
// benchmarks; BENCH_CARDS_COUNTS="100000" picks the counts). The end-to-end figures of the real window are bench_cards_e2e's.
#define VANTREL_DEVBACKEND_BIN ""
#include "../tests/e2e/DevBackend.h"
#include "../tests/support/RunTask.h"

#include "APIClient.h"
#include "CardExportReader.h"
#include "CardModels.h"
#include "CardsViewModel.h"
#include "cards_yardsticks.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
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

/// The export read whole by the card tab's reader, as a list.
QList<Card> decodeExport(const QByteArray &bytes)
{
    const CardStore store = CardExportReader::read(QStringLiteral("/admin/card/export/json"), bytes);
    QList<Card> cards;
    cards.reserve(store.size());
    for (qsizetype i = 0; i < store.size(); ++i)
        cards.append(store.card(i));
    return cards;
}

/// What the client does with the reply, then the model's publication.
void decodeAndPublish(CardsViewModel &model, const QByteArray &bytes)
{
    model.publishCards(decodeExport(bytes), CardStatusCounts{});
}

/// The baseline of one keystroke: the four fields a search reads, of the same cards, compared without case.
qsizetype plainScan(const QList<Card> &cards, const QString &query)
{
    qsizetype hits = 0;
    for (const Card &c : cards) {
        hits += c.key.contains(query, Qt::CaseInsensitive) || c.softwareName.contains(query, Qt::CaseInsensitive)
                || c.firstIP.contains(query, Qt::CaseInsensitive) || c.remarks.contains(query, Qt::CaseInsensitive);
    }
    return hits;
}

/// The scan's records: the same cards as values, made once ahead (the model holds them packed).
QList<Card> valuesOf(const CardStore &cards)
{
    QList<Card> out;
    out.reserve(cards.size());
    for (qsizetype i = 0; i < cards.size(); ++i)
        out.append(cards.card(i));
    return out;
}

double msOf(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> times)
{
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

/// The memory of one load through the network: the client signed in to a local back end with `count` cards, the
/// model loading the export as the card tab does. VmHWM is reset first, so the peak is this load's.
bool printNetworkMemory(int count)
{
    if (qEnvironmentVariableIsEmpty("VANTREL_DEVBACKEND_BIN"))
        qputenv("VANTREL_DEVBACKEND_BIN", QDir(QCoreApplication::applicationDirPath())
                                              .filePath(QStringLiteral("../devbackend/vantrel-devbackend"))
                                              .toUtf8());
    DevBackend backend;
    QString error;
    if (!backend.start({QStringLiteral("--cards"), QString::number(count), QStringLiteral("--no-update")}, &error,
                       600000)) {
        std::printf("memory: no local back end (%s)\n", qPrintable(error));
        return false;
    }
    Settings settings;
    settings.baseUrl = backend.baseUrl();
    settings.extraCaFile = backend.certFile();
    settings.uaProduct = QStringLiteral("VantrelAdmin/1.0");
    settings.appVersion = QStringLiteral("1.8.1");
    auto client = std::make_unique<APIClient>(settings);
    // A million cards on a loaded machine take longer than the console's 45 s cap on one transfer.
    client->setTimeouts(std::chrono::minutes(2), std::chrono::minutes(10));
    APIClient::setShared(client.get());
    const LoginResult login = runTask(client->login(QStringLiteral("vendor"), QStringLiteral("vendor123")), 60000);
    // The back end's first export build is its own cost: fetch it once before the measured load.
    const qint64 replyBytes = login.success
                                  ? runTask(client->getData(QStringLiteral("/admin/card/export/json")), 600000).size()
                                  : 0;
    if (replyBytes > 0) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        const qint64 idle = statusKiB("VmRSS:");
        auto model = std::make_unique<CardsViewModel>();
        runTask(model->load(), 600000);
        const qint64 peak = statusKiB("VmHWM:");
        const qint64 holding = statusKiB("VmRSS:");
        const double reply = double(replyBytes) / 1024;
        std::printf(
            "memory, %d cards through the network: reply %.0f KiB, idle %lld KiB, peak +%lld KiB (%.2fx the reply%s, "
            "goal <= 1.5), holding +%lld KiB (%.2fx, goal <= 1.0), %lld cards\n",
            count, reply, (long long)idle, (long long)(peak - idle), double(peak - idle) / reply,
            reset ? "" : "; the peak could not be reset", (long long)(holding - idle), double(holding - idle) / reply,
            (long long)model->cardCount());
    } else {
        std::printf("memory: sign-in or export failed\n");
    }
    APIClient::setShared(nullptr);
    return replyBytes > 0;
}

void printRatios(int count)
{
    const QByteArray bytes = cardExport(count);
    const double load = machineLoad();
    CardExportReader reader(QStringLiteral("/admin/card/export/json"));
    reader.feed(bytes);
    (void)reader.finish();
    std::printf("\n%d cards, %.1f MiB; the export is read %s\n", count, double(bytes.size()) / 1048576,
                reader.refusedSlices() == 0 ? "straight from its bytes" : "partly as a document");
    // A first load fills an empty list; a reload replaces a shown one, keyed by id. Each run of one is followed by
    // a run of the others, so a slow moment of the machine weighs on all alike.
    CardsViewModel model;
    decodeAndPublish(model, bytes);
    std::vector<double> parse, first, reload;
    for (int i = 0; i < 7; ++i) {
        parse.push_back(msOf([&] { benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes)); }));
        first.push_back(msOf([&] {
            CardsViewModel fresh;
            decodeAndPublish(fresh, bytes);
        }));
        reload.push_back(msOf([&] { decodeAndPublish(model, bytes); }));
    }
    const double p = median(parse), f = median(first), r = median(reload);
    std::printf("decode+sort+publish: first load %.1f ms, reload %.1f ms; fromJson alone: %.1f ms; ratios %.2f and "
                "%.2f\n",
                f, r, p, f / p, r / p);

    const QStringList queries{QStringLiteral("v"),   QStringLiteral("vt-0004"),     QStringLiteral("abcd-efgh"),
                              QStringLiteral("zzz"), QStringLiteral("203.0.113.7"), QStringLiteral("渠道")};
    const QList<Card> values = valuesOf(model.cards());
    // The same packed text the model searches, made again for the yardstick.
    const CardsViewModel::Prepared packed = CardsViewModel::prepare(model.cards(), {});
    for (const QString &q : queries) {
        std::vector<double> search, packedScans, scan, ratios;
        qsizetype hits = 0;
        for (int i = 0; i < 15; ++i) {
            // One keystroke from an empty field; the clearing after it is not timed.
            search.push_back(msOf([&] { model.setSearchText(q); }));
            const int shown = model.filteredCount();
            model.setSearchText(QString());
            packedScans.push_back(msOf([&] { hits = packedScan(packed, q); }));
            ratios.push_back(search.back() / packedScans.back());
            if (shown != hits) {
                std::printf("keystroke \"%s\": the search shows %d cards, the packed scan finds %lld\n", qPrintable(q),
                            shown, (long long)hits);
                break;
            }
            scan.push_back(msOf([&] { hits = plainScan(values, q); }));
        }
        const double k = median(search), p = median(packedScans), s = median(scan);
        std::sort(ratios.begin(), ratios.end());
        std::printf("keystroke \"%s\" (%lld hits): %.2f ms, plain scan of the packed text %.2f ms, ratio %.2f "
                    "(rounds %.2f-%.2f; goal <= 1: %s); case-blind scan of the four fields %.2f ms, ratio %.2f\n",
                    qPrintable(q), (long long)hits, k, p, k / p, ratios.front(), ratios.back(),
                    k <= p ? "ok" : "MISSED", s, k / s);
    }
    std::printf("machine load: %.1f at the start, %.1f at the end\n", load, machineLoad());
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
        benchmark::DoNotOptimize(decodeExport(body()));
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

void BM_PlainFieldScan(benchmark::State &state)
{
    CardsViewModel model;
    decodeAndPublish(model, body());
    const QList<Card> values = valuesOf(model.cards());
    for (auto _ : state)
        benchmark::DoNotOptimize(plainScan(values, QStringLiteral("vt-0004")));
}
BENCHMARK(BM_PlainFieldScan)->Unit(benchmark::kMillisecond);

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

int main(int argc, char **argv) // NOLINT(bugprone-exception-escape): a failed run ends loudly
{
    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("BENCH_CARDS_NO_RATIOS")) {
        QList<int> counts;
        for (const QString &n : qEnvironmentVariable("BENCH_CARDS_COUNTS", QStringLiteral("100000 1000000"))
                                    .split(u' ', Qt::SkipEmptyParts))
            counts.append(n.toInt());
        // Memory first, before the runs below raise what the process holds; of the first count only, as memory
        // freed by one load would hide part of the next one's growth.
        if (!counts.isEmpty())
            printNetworkMemory(counts.first());
        for (const int n : counts)
            printRatios(n);
        if (qEnvironmentVariableIsSet("BENCH_CARDS_ONLY_RATIOS"))
            return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
