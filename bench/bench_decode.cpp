// The card export as the card tab reads it, side by side with its yardstick on the same bytes: the reader fed the
// reply in the pieces the network hands over (with the pool's idle threads joining in, and again on its calling
// thread alone, as on a machine whose other cores are busy), the yardstick (simdjson On-Demand reading each card's
// fields by key into a Card, with the widest kernel this machine runs, and again with the generic one) and the
// general path (QJsonDocument::fromJson, then Card::fromJson per element). CPU is the process's, summed over its
// threads. The bytes are devbackend's own export of its seeded demo data at 10k, 100k and 1M cards. Runs
// interleave (A B C D, A B C D, ...); each figure is the median; then the decode's memory, each path in a fresh
// process.
// Run a Release build: build/rel/bench/bench_decode
//   BENCH_DECODE_SIZES=10000,100000   other sizes;  BENCH_DECODE_RUNS=9   more runs (at least 7)
//   BENCH_DECODE_COLD=1   each path starts from a heap given back to the system (default: a warm heap)
//   BENCH_DECODE_ONLY=reader|alone|yardstick   that path alone, 50 times at the first size (for a profiler)
#include "APIClient.h"
#include "CardExportReader.h"
#include "CardModels.h"

#include "DemoData.h"
#include "Options.h"
#include "Store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <functional>
#include <vector>

namespace {

const QString kPath = QStringLiteral("/admin/card/export/json");

QByteArray exportOf(int cards)
{
    devbackend::Options options;
    options.cards = cards;
    devbackend::Store store;
    devbackend::seedDemoData(store, options);
    return store.cardsJson();
}

// ---- the paths

using YardstickFn = bool (*)(const char *, size_t, size_t, std::vector<Card> *, const char **, const char **);

} // namespace
extern "C" bool yardstick_builtin(const char *, size_t, size_t, std::vector<Card> *, const char **, const char **);
namespace {

/// The yardstick with the widest kernel this machine runs, as simdjson itself picks it at run time.
struct Yardstick {
    YardstickFn decode = yardstick_builtin;
    const char *walk = "?";
    const char *index = "?";
};

Yardstick bestYardstick()
{
    Yardstick y;
    const std::string active(simdjson::get_active_implementation()->name());
    const char *library = nullptr;
#ifdef VANTREL_YARDSTICK_icelake
    if (active == "icelake")
        library = VANTREL_YARDSTICK_icelake;
#endif
#ifdef VANTREL_YARDSTICK_haswell
    if (active == "haswell")
        library = VANTREL_YARDSTICK_haswell;
#endif
    if (library) {
        if (void *handle = dlopen(library, RTLD_NOW | RTLD_LOCAL)) {
            if (void *fn = dlsym(handle, "yardstick_decode"))
                y.decode = reinterpret_cast<YardstickFn>(fn);
        } else {
            std::fprintf(stderr, "%s\n", dlerror());
        }
    }
    return y;
}

size_t runYardstick(Yardstick &y, const simdjson::padded_string &padded, size_t count)
{
    std::vector<Card> cards;
    cards.reserve(count);
    if (!y.decode(padded.data(), padded.size(), padded.size() + simdjson::SIMDJSON_PADDING, &cards, &y.walk, &y.index))
        return 0;
    return cards.size();
}

/// The export fed to the reader in the pieces the network hands over, then finished.
CardStore readFed(const QByteArray &reply)
{
    CardExportReader reader(kPath);
    constexpr qsizetype kPiece = 64 << 10;
    for (qsizetype at = 0; at < reply.size(); at += kPiece)
        reader.feed(QByteArrayView(reply).sliced(at, std::min(kPiece, reply.size() - at)));
    return reader.finish();
}

/// Pages the system hands out afresh cost far more on a virtual machine than the work on them, and would go to
/// whichever path follows the one that gave its memory back. So every path starts from the same heap: warm (the
/// default: nothing freed goes back, as in a console that has run a while), or cold (BENCH_DECODE_COLD=1: all
/// that was freed goes back before each path).
bool g_cold = false;

void sameStart()
{
    if (g_cold)
        malloc_trim(0);
}

/// Page faults so far (the first write to a page the system hands out).
double faults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_minflt + u.ru_majflt);
}

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

/// While it lives the global pool has no idle thread, so the reader gets no helper.
class PoolHeld
{
public:
    PoolHeld() : m_max(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        pool->setMaxThreadCount(1);
        pool->start([this] {
            m_started.release();
            m_release.acquire();
        });
        m_started.acquire();
    }
    ~PoolHeld()
    {
        m_release.release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(m_max);
    }
    PoolHeld(const PoolHeld &) = delete;
    PoolHeld &operator=(const PoolHeld &) = delete;

private:
    int m_max;
    QSemaphore m_started;
    QSemaphore m_release;
};

qsizetype generalPath(const QByteArray &bytes)
{
    const QJsonArray array = QJsonDocument::fromJson(bytes).array();
    QList<Card> cards;
    cards.reserve(array.size());
    for (const QJsonValue &v : array)
        cards.append(Card::fromJson(v));
    return cards.size();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// The reader's CPU over the yardstick's, run by run (each pair ran side by side): the lowest and the highest.
std::pair<double, double> ratioSpread(const std::vector<double> &reader, const std::vector<double> &yardstick)
{
    std::vector<double> r;
    for (size_t i = 0; i < reader.size(); ++i)
        r.push_back(reader[i] / yardstick[i]);
    const auto [lo, hi] = std::minmax_element(r.begin(), r.end());
    return {*lo, *hi};
}

/// The machine's load (1, 5 and 15 minutes): other work on a shared machine weighs on every figure.
QByteArray load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() >= 3 ? parts[0] + ' ' + parts[1] + ' ' + parts[2] : QByteArray("?");
}

// ---- memory, in a child process per path and size

qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

/// Reads the export from `file` as a reply, then decodes it one way; prints the peak and what stays, over the
/// resident size before the reply came, as multiples of the reply's size.
int memoryChild(const QString &file, const QString &path)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 2;
    const qint64 before = statusKb("VmRSS:");
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) // VmHWM starts again from here
        return 3;
    clear.close();
    QByteArray reply(f.size(), Qt::Uninitialized);
    f.read(reply.data(), reply.size());
    const double size = double(reply.size());
    qsizetype n = 0;
    CardStore store;
    QList<Card> held;
    std::vector<Card> yard;
    if (path == u"reader") {
        store = readFed(reply);
        reply = QByteArray();
        n = store.size();
    } else if (path == u"alone") {
        const PoolHeld one;
        store = readFed(reply);
        reply = QByteArray();
        n = store.size();
    } else if (path == u"yardstick") {
        const simdjson::padded_string padded(reply.constData(), size_t(reply.size()));
        reply = QByteArray();
        Yardstick y = bestYardstick();
        yard.reserve(size_t(padded.size() / 200));
        y.decode(padded.data(), padded.size(), padded.size() + simdjson::SIMDJSON_PADDING, &yard, &y.walk, &y.index);
        n = qsizetype(yard.size());
    } else {
        const QJsonArray array = QJsonDocument::fromJson(reply).array();
        reply = QByteArray();
        held.reserve(array.size());
        for (const QJsonValue &v : array)
            held.append(Card::fromJson(v));
        n = held.size();
    }
    const qint64 peak = statusKb("VmHWM:");
    const qint64 after = statusKb("VmRSS:");
    std::printf("%lld %.2f %.2f\n", (long long)n, double(peak - before) * 1024 / size,
                double(after - before) * 1024 / size);
    return 0;
}

} // namespace

int main(int argc, char **argv) // NOLINT(bugprone-exception-escape): a failed run ends loudly
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--memory") == 0)
        return memoryChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    QList<int> sizes{10000, 100000, 1000000};
    if (const QByteArray env = qgetenv("BENCH_DECODE_SIZES"); !env.isEmpty()) {
        sizes.clear();
        for (const QByteArray &s : env.split(','))
            sizes << s.toInt();
    }
    const int runs = std::max(7, qEnvironmentVariableIntValue("BENCH_DECODE_RUNS"));
    g_cold = qEnvironmentVariableIntValue("BENCH_DECODE_COLD") != 0;
    if (!g_cold) {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    }
    QTemporaryDir dir;
    if (const QByteArray only = qgetenv("BENCH_DECODE_ONLY"); !only.isEmpty()) {
        const QByteArray bytes = exportOf(sizes.first());
        const simdjson::padded_string padded(bytes.constData(), size_t(bytes.size()));
        Yardstick best = bestYardstick();
        const double cpu = processCpuMs();
        for (int run = 0; run < 50; ++run) {
            if (only == "yardstick") {
                benchmark::DoNotOptimize(runYardstick(best, padded, size_t(sizes.first())));
            } else if (only == "alone") {
                const PoolHeld held;
                benchmark::DoNotOptimize(readFed(bytes).size());
            } else {
                benchmark::DoNotOptimize(readFed(bytes).size());
            }
        }
        std::printf("%s: %.2f ms cpu a run\n", only.constData(), (processCpuMs() - cpu) / 50);
        return 0;
    }

    struct Figures {
        int cards;
        double bytes;
        double reader, readerCpu, alone, yard, yardCpu, generic, general;
    };
    QList<Figures> all;
    std::vector<std::array<double, 3>> pageFaults;
    std::vector<std::pair<double, double>> spreads;
    std::vector<QByteArray> loads;
    Yardstick best = bestYardstick();
    Yardstick generic;
    std::printf("card export decode, devbackend's bytes, median of %d interleaved runs, %s heap, ms (cpu: summed over "
                "threads); load %s\n",
                runs, g_cold ? "cold" : "warm", load().constData());
    std::printf("%8s %7s | %8s %8s %8s | %8s %8s %8s | %8s | %7s %7s %7s | %7s %7s\n", "cards", "MB", "reader", "cpu",
                "1 thread", "yard", "cpu", "generic", "general", "cpu/yd", "1t/yd", "r/yd", "ns/card", "yd ns");
    for (const int count : sizes) {
        const QByteArray bytes = exportOf(count);
        const simdjson::padded_string padded(bytes.constData(), size_t(bytes.size()));
        // The reader must take the export as the client's decode reads it, or this measures something else.
        {
            const QList<Card> want = APIClient::decodeJSONArrayBody<Card>(kPath, bytes);
            const CardStore got = readFed(bytes);
            bool same = got.size() == want.size();
            for (qsizetype i = 0; same && i < got.size(); ++i)
                same = got.card(i) == want[i];
            if (!same || runYardstick(best, padded, size_t(count)) != size_t(count)) {
                std::fprintf(stderr, "the reader or the yardstick does not read devbackend's export\n");
                return 1;
            }
        }
        std::vector<double> r, rc, r1, y, yc, g, gp, rf, r1f, yf;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer t;
            {
                CardStore store;
                sameStart();
                const double f = faults();
                const double cpu = processCpuMs();
                t.start();
                store = readFed(bytes);
                r.push_back(double(t.nsecsElapsed()) / 1e6);
                rc.push_back(processCpuMs() - cpu);
                rf.push_back(faults() - f);
                benchmark::DoNotOptimize(store.size());
            }
            {
                const PoolHeld held;
                CardStore store;
                sameStart();
                const double f = faults();
                t.start();
                store = readFed(bytes);
                r1.push_back(double(t.nsecsElapsed()) / 1e6);
                r1f.push_back(faults() - f);
                benchmark::DoNotOptimize(store.size());
            }
            {
                std::vector<Card> cards;
                sameStart();
                const double f = faults();
                const double cpu = processCpuMs();
                t.start();
                cards.reserve(size_t(count));
                best.decode(padded.data(), padded.size(), padded.size() + simdjson::SIMDJSON_PADDING, &cards,
                            &best.walk, &best.index);
                y.push_back(double(t.nsecsElapsed()) / 1e6);
                yc.push_back(processCpuMs() - cpu);
                yf.push_back(faults() - f);
                benchmark::DoNotOptimize(cards.size());
            }
            {
                std::vector<Card> cards;
                sameStart();
                t.start();
                cards.reserve(size_t(count));
                generic.decode(padded.data(), padded.size(), padded.size() + simdjson::SIMDJSON_PADDING, &cards,
                               &generic.walk, &generic.index);
                g.push_back(double(t.nsecsElapsed()) / 1e6);
                benchmark::DoNotOptimize(cards.size());
            }
            sameStart();
            t.start();
            benchmark::DoNotOptimize(generalPath(bytes));
            gp.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        Figures f{count,     double(bytes.size()), median(r), median(rc), median(r1),
                  median(y), median(yc),           median(g), median(gp)};
        all << f;
        spreads.push_back(ratioSpread(rc, yc));
        loads.push_back(load());
        pageFaults.push_back({median(rf), median(r1f), median(yf)});
        std::printf("%8d %7.1f | %8.2f %8.2f %8.2f | %8.2f %8.2f %8.2f | %8.2f | %7.2f %7.2f %7.2f | %7.0f %7.0f\n",
                    count, f.bytes / 1e6, f.reader, f.readerCpu, f.alone, f.yard, f.yardCpu, f.generic, f.general,
                    f.readerCpu / f.yardCpu, f.alone / f.yard, f.reader / f.yard, f.readerCpu * 1e6 / count,
                    f.yardCpu * 1e6 / count);
        std::fflush(stdout);
        QFile out(dir.filePath(QString::number(count)));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return 1;
    }
    std::printf("\nOn-Demand kernels (walk compiled in / indexing chosen at run time): yardstick %s / %s, generic "
                "yardstick %s / %s, reader %s\n",
                best.walk, best.index, generic.walk, generic.index, CardExportReader::kernels().constData());
    std::printf("\nthe reader's cpu over the yardstick's, summed over threads: median, and lowest to highest of the "
                "interleaved runs; the machine's load after each size\n");
    for (qsizetype k = 0; k < all.size(); ++k)
        std::printf("%8d cards: %.2f (%.2f to %.2f), load %s\n", all[k].cards, all[k].readerCpu / all[k].yardCpu,
                    spreads[size_t(k)].first, spreads[size_t(k)].second, loads[size_t(k)].constData());
    std::printf("\npage faults a run (median): reader, on one thread, yardstick\n");
    for (qsizetype k = 0; k < all.size(); ++k)
        std::printf("%8d cards: %.0f, %.0f, %.0f\n", all[k].cards, pageFaults[size_t(k)][0], pageFaults[size_t(k)][1],
                    pageFaults[size_t(k)][2]);
    std::printf("yardstick speed at the last size: %.2f GB/s\n", all.last().bytes / all.last().yard / 1e6);

    std::printf("\nper card, against the first size's figure (linear when near 1.00)\n");
    for (const Figures &f : all) {
        std::printf("%8d cards: reader %.2f (cpu %.2f), on one thread %.2f, yardstick %.2f, general %.2f\n", f.cards,
                    (f.reader / f.cards) / (all.first().reader / all.first().cards),
                    (f.readerCpu / f.cards) / (all.first().readerCpu / all.first().cards),
                    (f.alone / f.cards) / (all.first().alone / all.first().cards),
                    (f.yard / f.cards) / (all.first().yard / all.first().cards),
                    (f.general / f.cards) / (all.first().general / all.first().cards));
    }

    std::printf("\nmemory of one decode in a fresh process, as multiples of the reply (VmHWM and VmRSS over the\n"
                "resident size before the reply was read; the reply itself counts 1.00)\n");
    std::printf("%8s | %-22s | %-22s | %-22s | %-22s\n", "cards", "reader peak / held", "1 thread peak / held",
                "yardstick peak / held", "general peak / held");
    for (const Figures &f : all) {
        std::printf("%8d |", f.cards);
        for (const char *path : {"reader", "alone", "yardstick", "general"}) {
            QProcess child;
            child.start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--memory"), dir.filePath(QString::number(f.cards)), QString::fromLatin1(path)});
            child.waitForFinished(-1);
            const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
            if (parts.size() == 3)
                std::printf(" %10s / %-9s |", parts[1].constData(), parts[2].constData());
            else
                std::printf(" %22s |", "failed");
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
