// The card export as the card tab reads it, side by side with its yardsticks on the same bytes: the client's
// decodeJSONArrayBody<Card> (what the tab runs, with the pool's idle threads joining in; and again on its calling
// thread alone, as on a machine whose other cores are busy), simdjson On-Demand reading every member's value into a QString,
// the general path (QJsonDocument::fromJson, then Card::fromJson per element) and one memchr pass (the floor).
// The bytes are devbackend's own export of its seeded demo data at 10k, 100k and 1M cards. Runs interleave
// (A B C D, A B C D, ...); each figure is the median; then the decode's memory, each path in a fresh process.
// Run a Release build: build/release/bench/bench_decode
//   BENCH_DECODE_SIZES=10000,100000   other sizes;  BENCH_DECODE_RUNS=9   more runs (at least 7)
#include "APIClient.h"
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
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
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

/// A reply as the network hands it over: its own bytes, not shared, with no room to spare.
QByteArray freshReply(const QByteArray &bytes)
{
    QByteArray copy(bytes.size(), Qt::Uninitialized);
    std::memcpy(copy.data(), bytes.constData(), size_t(bytes.size()));
    return copy;
}

// ---- the paths

qsizetype ourReader(QByteArray reply)
{
    const QList<Card> cards = APIClient::decodeJSONArrayBody<Card>(kPath, std::move(reply));
    return cards.size();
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

/// One card as the yardstick keeps it: each member's value as a QString, in the order the members come.
struct Row {
    std::array<QString, 16> values;
};

qsizetype simdjsonIntoQString(const simdjson::padded_string &padded)
{
    namespace od = simdjson::ondemand;
    od::parser parser;
    od::document doc = parser.iterate(padded);
    QList<Row> rows;
    for (auto element : doc.get_array()) {
        Row &row = rows.emplaceBack();
        size_t i = 0;
        for (auto field : element.get_object()) {
            (void)field.unescaped_key().value();
            od::value value = field.value();
            QString text;
            switch (value.type().value()) {
            case od::json_type::string: {
                const std::string_view s = value.get_string().value();
                text = QString::fromUtf8(s.data(), qsizetype(s.size()));
                break;
            }
            case od::json_type::number:
            case od::json_type::boolean: {
                const std::string_view s = value.raw_json_token();
                text = QString::fromLatin1(s.data(), qsizetype(s.size())).trimmed();
                break;
            }
            default: break; // null
            }
            if (i < row.values.size())
                row.values[i++] = std::move(text);
        }
    }
    return rows.size();
}

qsizetype generalPath(const QByteArray &bytes)
{
    const QJsonArray array = QJsonDocument::fromJson(bytes).array();
    QList<Card> cards;
    cards.reserve(array.size());
    for (const QJsonValue &v : array)
        cards.append(Card::fromJson(v));
    return cards.size();
}

qsizetype memchrFloor(const QByteArray &bytes)
{
    return std::memchr(bytes.constData(), '\x01', size_t(bytes.size())) ? 1 : 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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
    QList<Card> held;
    if (path == u"reader") {
        held = APIClient::decodeJSONArrayBody<Card>(kPath, std::move(reply));
        n = held.size();
    } else if (path == u"alone") {
        const PoolHeld one;
        held = APIClient::decodeJSONArrayBody<Card>(kPath, std::move(reply));
        n = held.size();
    } else if (path == u"simdjson") {
        const simdjson::padded_string padded(reply.constData(), size_t(reply.size()));
        reply = QByteArray();
        n = simdjsonIntoQString(padded);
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
    QTemporaryDir dir;

    struct Figures {
        int cards;
        double bytes;
        double ours, alone, yard, general, floor;
    };
    QList<Figures> all;
    std::printf("card export decode, devbackend's bytes, median of %d interleaved runs, ms\n", runs);
    std::printf("%8s %9s | %8s %8s %8s %8s %7s | %6s %6s %6s %7s | %7s %7s\n", "cards", "MB", "reader", "1 thread",
                "simdjson", "general", "memchr", "r/simd", "1t/simd", "r/gen", "r/memchr", "ns/card", "simd ns");
    for (const int count : sizes) {
        const QByteArray bytes = exportOf(count);
        const simdjson::padded_string padded(bytes.constData(), size_t(bytes.size()));
        // The reader must take the export straight from its bytes, or this measures the general path twice.
        QByteArray probe = freshReply(bytes);
        if (!Card::decodeExport(probe) || ourReader(freshReply(bytes)) != generalPath(bytes)) {
            std::fprintf(stderr, "the reader does not take devbackend's export as the general path reads it\n");
            return 1;
        }
        std::vector<double> a, a1, b, c, d;
        for (int r = 0; r < runs; ++r) {
            QByteArray reply = freshReply(bytes);
            QElapsedTimer t;
            t.start();
            benchmark::DoNotOptimize(ourReader(std::move(reply)));
            a.push_back(double(t.nsecsElapsed()) / 1e6);
            reply = freshReply(bytes);
            {
                const PoolHeld held;
                t.start();
                benchmark::DoNotOptimize(ourReader(std::move(reply)));
                a1.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            t.start();
            benchmark::DoNotOptimize(simdjsonIntoQString(padded));
            b.push_back(double(t.nsecsElapsed()) / 1e6);
            t.start();
            benchmark::DoNotOptimize(generalPath(bytes));
            c.push_back(double(t.nsecsElapsed()) / 1e6);
            t.start();
            benchmark::DoNotOptimize(memchrFloor(bytes));
            d.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        Figures f{count, double(bytes.size()), median(a), median(a1), median(b), median(c), median(d)};
        all << f;
        std::printf("%8d %9.1f | %8.2f %8.2f %8.2f %8.2f %7.2f | %6.2f %6.2f %6.2f %7.1f | %7.0f %7.0f\n", count,
                    f.bytes / 1e6, f.ours, f.alone, f.yard, f.general, f.floor, f.ours / f.yard, f.alone / f.yard,
                    f.ours / f.general, f.ours / f.floor, f.ours * 1e6 / count, f.yard * 1e6 / count);
        std::fflush(stdout);
        QFile out(dir.filePath(QString::number(count)));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return 1;
    }

    std::printf("\nper card, against the first size's figure (linear when near 1.00)\n");
    for (const Figures &f : all) {
        std::printf("%8d cards: reader %.2f, on one thread %.2f, simdjson %.2f, general %.2f\n", f.cards,
                    (f.ours / f.cards) / (all.first().ours / all.first().cards),
                    (f.alone / f.cards) / (all.first().alone / all.first().cards),
                    (f.yard / f.cards) / (all.first().yard / all.first().cards),
                    (f.general / f.cards) / (all.first().general / all.first().cards));
    }

    std::printf("\nmemory of one decode in a fresh process, as multiples of the reply (VmHWM and VmRSS over the\n"
                "resident size before the reply was read; the reply itself counts 1.00)\n");
    std::printf("%8s | %-22s | %-22s | %-22s | %-22s\n", "cards", "reader peak / held", "1 thread peak / held",
                "simdjson peak / held", "general peak / held");
    for (const Figures &f : all) {
        std::printf("%8d |", f.cards);
        for (const char *path : {"reader", "alone", "simdjson", "general"}) {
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
