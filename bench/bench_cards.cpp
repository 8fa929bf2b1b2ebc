// The card tab at 100,000 cards: decoding, sorting and publishing the export against parsing it alone, one
// keystroke of search against a plain substring scan of the keys, and the memory the held list costs.
// Run a Release build: build/rel/bench/bench_cards (the ratios print first, then the benchmarks).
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

/// The export as the back end writes it: 13 keys a card, ids ascending.
QByteArray cardExport(int count)
{
    static const char *statuses[] = {"unused", "used", "expired", "banned"};
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        QJsonObject o;
        o.insert(QStringLiteral("id"), i + 1);
        o.insert(QStringLiteral("key"), QStringLiteral("VT-%1-ABCD-EFGH").arg(i, 8, 10, QLatin1Char('0')));
        o.insert(QStringLiteral("status"), QString::fromLatin1(statuses[i % 4]));
        o.insert(QStringLiteral("duration_unit"), QStringLiteral("day"));
        o.insert(QStringLiteral("duration_value"), 30);
        o.insert(QStringLiteral("unbind_count"), i % 3);
        o.insert(QStringLiteral("hwid"), i % 2 ? QStringLiteral("none") : QStringLiteral("HW-%1").arg(i));
        o.insert(QStringLiteral("expire_date"), QStringLiteral("2027-01-01 08:00:00"));
        o.insert(QStringLiteral("first_ip"), QStringLiteral("203.0.113.%1").arg(i % 250));
        o.insert(QStringLiteral("software"), QStringLiteral("演示软件 %1").arg(i % 7));
        o.insert(QStringLiteral("last_seen_at"), QStringLiteral("2026-12-01 08:00:00"));
        o.insert(QStringLiteral("remarks"), i % 5 ? QJsonValue(QJsonValue::Null) : QJsonValue(QStringLiteral("渠道 A")));
        o.insert(QStringLiteral("banned_at"), QJsonValue::Null);
        list.append(o);
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

const QByteArray &body()
{
    static const QByteArray bytes = cardExport(kCards);
    return bytes;
}

/// What the client does with the reply (parse, then decode every element), then the model's publication.
void decodeAndPublish(CardsViewModel &model, const QByteArray &bytes)
{
    const QJsonArray array = QJsonDocument::fromJson(bytes).array();
    QList<Card> cards;
    cards.reserve(array.size());
    for (const QJsonValue &v : array)
        cards.append(Card::fromJson(v));
    model.publishCards(std::move(cards), CardStatusCounts{});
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
    const qint64 idle = statusKiB("VmRSS:");
    const qint64 replyKiB = body().size() / 1024;
    CardsViewModel held;
    decodeAndPublish(held, body());
    const qint64 peak = statusKiB("VmHWM:");
    const qint64 holding = statusKiB("VmRSS:");
    std::printf("memory: reply %lld KiB, idle %lld KiB, peak %lld KiB (%.2fx the reply above idle, target <= 3x), "
                "holding %lld KiB\n",
                (long long)replyKiB, (long long)idle, (long long)peak, double(peak - idle) / double(replyKiB),
                (long long)holding);

    const double parse = medianMs(7, [] { benchmark::DoNotOptimize(QJsonDocument::fromJson(body())); });
    CardsViewModel model;
    const double publish = medianMs(7, [&model] { decodeAndPublish(model, body()); });
    std::printf("decode+sort+publish: %.1f ms, fromJson alone: %.1f ms, ratio %.2f (target <= 2)\n", publish, parse,
                publish / parse);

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
    for (auto _ : state)
        decodeAndPublish(model, body());
    state.SetBytesProcessed(state.iterations() * body().size());
}
BENCHMARK(BM_DecodeSortPublish)->Unit(benchmark::kMillisecond);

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
    printRatios();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
