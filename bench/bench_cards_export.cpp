// The local back end's card export at 10,000, 100,000 and 1,000,000 demo cards: its own writer against
// QJsonDocument writing the same records (the same fields, dates and nulls), interleaved, median of 7; then
// what a read costs with the store unchanged, and after a change how long the main thread is held (the
// snapshot) and how long until the new export is ready off it.
// Run a Release build: build/rel/bench/bench_cards_export [counts...]
#include "DemoData.h"
#include "Http.h"
#include "Options.h"
#include "Store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace devbackend;

namespace {

constexpr int kRuns = 7;

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QJsonValue date(const QDateTime &value)
{
    return value.isValid() ? QJsonValue(formatDate(value)) : QJsonValue(QJsonValue::Null);
}

/// The export as QJsonDocument writes it, from the same records.
QByteArray byDocument(const std::vector<Card> &cards, const QHash<qint64, QString> &names)
{
    QJsonArray out;
    for (const Card &c : cards) {
        out.append(QJsonObject{{QStringLiteral("id"), c.id},
                               {QStringLiteral("key"), c.key},
                               {QStringLiteral("status"), c.status},
                               {QStringLiteral("duration_unit"), c.durationUnit},
                               {QStringLiteral("duration_value"), c.durationValue},
                               {QStringLiteral("unbind_count"), c.unbindCount},
                               {QStringLiteral("unbind_limit"), c.unbindLimit},
                               {QStringLiteral("hwid"), c.hwid},
                               {QStringLiteral("expire_date"), date(c.expireAt)},
                               {QStringLiteral("first_ip"), c.firstIp},
                               {QStringLiteral("software"), names.value(c.softwareId)},
                               {QStringLiteral("software_id"), c.softwareId},
                               {QStringLiteral("last_seen_at"), date(c.lastSeenAt)},
                               {QStringLiteral("remarks"), c.remarks},
                               {QStringLiteral("banned_at"), date(c.bannedAt)},
                               {QStringLiteral("created_at"), date(c.createdAt)}});
    }
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(QByteArray(argv[i]).toInt());
    if (counts.empty())
        counts = {10000, 100000, 1000000};

    double basePerCard = 0;
    for (const int n : counts) {
        Options options;
        options.cards = n;
        Store store;
        seedDemoData(store, options);
        QHash<qint64, QString> names;
        for (const Instance &i : store.instances)
            names.insert(i.id, i.name);

        std::vector<double> own, doc;
        qsizetype ownBytes = 0, docBytes = 0;
        for (int r = 0; r < kRuns; ++r) {
            QElapsedTimer t;
            t.start();
            ownBytes = serializeCards(store.cards(), names).size();
            own.push_back(msSince(t));
            t.restart();
            docBytes = byDocument(store.cards(), names).size();
            doc.push_back(msSince(t));
        }
        const double ownMs = median(own), docMs = median(doc);
        if (basePerCard == 0)
            basePerCard = ownMs / n;

        // Unchanged: the kept bytes at once. Changed: the build starts after the present event, off the thread.
        store.cardsJson();
        QElapsedTimer t;
        t.start();
        const HttpResponse kept = store.cardsExportReply();
        const double keptMs = msSince(t);
        // The main thread's longest gap: a 1 ms timer notes how late each tick comes.
        double longestEvent = 0;
        QElapsedTimer clock;
        clock.start();
        double last = 0;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const double now = msSince(clock);
            longestEvent = std::max(longestEvent, now - last);
            last = now;
        });
        ticks.start();
        t.restart();
        store.cardsChanged();
        while (!store.exportReady())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double rebuildMs = msSince(t);
        ticks.stop();

        std::printf("%d cards, export %.1f MiB (QJsonDocument's %.1f MiB)\n", n, double(ownBytes) / 1048576,
                    double(docBytes) / 1048576);
        std::printf("  own writer %.1f ms, QJsonDocument %.1f ms, ratio %.2f (goal <= 2: %s); per card %.2fx the "
                    "first count's (goal <= 1.3)\n",
                    ownMs, docMs, ownMs / docMs, ownMs <= 2 * docMs ? "ok" : "MISSED", (ownMs / n) / basePerCard);
        std::printf("  unchanged store: answered %s in %.3f ms; after a change: ready in %.1f ms, the main thread "
                    "held at most %.1f ms meanwhile\n",
                    kept.deferred ? "LATER" : "at once", keptMs, rebuildMs, longestEvent);
        std::fflush(stdout);
    }
    return 0;
}
