/*
 * Runs the HTTP client against a scripted TLS server and checks what a caller gets when replies
 * are too large, malformed, slow, redirected or cut off. Before each row init builds a new server
 * and client and warms up the connection; the test then queues replies or installs a handler, runs
 * a client coroutine to its end and compares the error, the recorded requests and, for large
 * bodies, memory and stall figures. read() picks the client call by name, so one table can cover
 * several methods. Probe and ClientLog report through static members, so their state outlasts a
 * single call.
 */
#include "APIClient.h"
#include "CardModels.h"
#include "DashboardModels.h"
#include "RunTask.h"
#include "ScopedClient.h"
#include "StallMeter.h"
#include "TlsTestServer.h"

#include <QFile>
#include <QSemaphore>
#include <QTcpServer>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The type matters in the test tables: a qint64 column takes only a value of exactly that type,
// which 200 * MiB is and a plain int product would not be.
constexpr qint64 MiB = 1024 * 1024;
/// The longest the interface may go without drawing.
#if defined(__SANITIZE_ADDRESS__)
// The sanitizers make every allocation and copy several times slower; the budget holds for the normal build.
constexpr double StallBudgetMs = 1000;
// AddressSanitizer keeps freed blocks in quarantine (256 MB) instead of reusing them, so the peak shows every
// piece ever read, not what is held at once: the memory bound is the normal build's to check.
constexpr bool MemoryMeasured = false;
#else
constexpr double StallBudgetMs = 250;
constexpr bool MemoryMeasured = true;
#endif

/// Why a stall check failed: what held the thread, and how late it ran with the machine's load.
QString held(const StallMeter &stalls)
{
    return QStringLiteral("held %1 ms (late by %2 ms)").arg(stalls.worstHeldMs()).arg(stalls.worstMs());
}

/// One figure of /proc/self/status, in bytes (VmRSS, VmHWM); 0 when it cannot be read.
qint64 statusBytes(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    // Where there is no /proc the result is 0, and PeakMemory then reports no growth instead of
    // failing the test.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The colon keeps a name from matching a longer one that starts alike. A line "VmRSS:  2048
    // kB" leaves "2048 kB" after trimming; its first word times 1024 is 2097152 bytes.
    const QByteArray prefix = QByteArray(field) + ':';
    // Files under /proc report a size of 0, so the text is read in one go and split, without
    // relying on the size or on atEnd().
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

/// The process's peak resident size from now on: resets the peak where the kernel allows it.
struct PeakMemory {
    qint64 before = 0;
    // The peak is reset first and the resident size read after it, so both start from the same
    // level. Where the reset is refused, VmHWM keeps the earlier peak of the process and growth()
    // may include memory used by earlier tests.
    PeakMemory()
    {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        if (refs.open(QIODevice::WriteOnly))
            refs.write("5"); // resets VmHWM to the current resident size
        // QFile buffers what is written; closing flushes it, so the reset takes effect before the
        // next line reads the size.
        refs.close();
        before = std::max(statusBytes("VmRSS"), 0LL);
    }
    /// How far the peak rose above the resident size at the start.
    [[nodiscard]] qint64 growth() const { return std::max<qint64>(0, statusBytes("VmHWM") - before); }
};

/// A record that notes which thread decoded it, and can be made to wait inside the decode.
struct Probe {
    QString text;

    // Atomic because the decoding thread writes these two while the test's thread reads them.
    static inline std::atomic<QThread *> decodedOn{nullptr};
    static inline std::atomic<bool> decoding{false};
    // A plain pointer without a lock: set it before the request starts, and keep the semaphore
    // alive until the decode has passed it.
    static inline QSemaphore *gate = nullptr; ///< when set, the decode waits for one release

    // Both marks are set before the wait, so a test that sees decoding become true knows the
    // decode has begun and, with a gate set, cannot finish until the release. A value that is not
    // an object throws; an object without "text" gives an empty string.
    static Probe fromJson(const QJsonValue &value)
    {
        decodedOn = QThread::currentThread();
        decoding = true;
        if (gate)
            gate->acquire();
        if (!value.isObject())
            throw DecodingError(QStringLiteral("不是对象"));
        return Probe{value.toObject().value(QLatin1String("text")).toString()};
    }
};

/// Every message of the client's log category while it lives.
class ClientLog
{
public:
    // The list is published before the handler is installed, so the first message already finds
    // it. The pointers are static, so only one ClientLog may live at a time: a second would take
    // over the list and store this class's own handler as the previous one, which would then call
    // itself.
    ClientLog()
    {
        s_lines = &m_lines;
        s_previous = qInstallMessageHandler(&ClientLog::handle);
    }
    // The old handler is put back before the list is let go.
    ~ClientLog()
    {
        qInstallMessageHandler(s_previous);
        s_lines = nullptr;
    }
    // A copy would restore the handler a second time, while messages still went to the original's
    // list.
    ClientLog(const ClientLog &) = delete;
    ClientLog &operator=(const ClientLog &) = delete;
    [[nodiscard]] QStringList lines() const { return m_lines; }

private:
    // Static because Qt takes a plain function pointer. Messages of other categories are not
    // recorded, but each message is passed on, so the test's normal output stays complete.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_lines && context.category && qstrcmp(context.category, "vantrel.client") == 0)
            s_lines->append(message);
        if (s_previous)
            s_previous(type, context, message);
    }
    QStringList m_lines;
    static inline QStringList *s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

const QString DashboardPath = QStringLiteral("/admin/custom_dashboard/data");
// Both the path that the "export" operation fetches and the key under which a test lowers the
// limit; the two must match for the lowered limit to apply.
const QString ExportPath = QStringLiteral("/admin/card/export/json");
const QJsonObject WriteBody{{QStringLiteral("a"), 1}};

using Read = std::function<QCoro::Task<>(APIClient &)>;

// Wraps calls with different result types as Task<>, dropping the result, since the tests look at
// errors and requests. The lambdas capture nothing: a coroutine does not keep its closure alive,
// so a capture could dangle once the temporary std::function is gone. The client is taken by
// reference and must outlive the task.
Read read(const QString &name)
{
    if (name == QLatin1String("dashboard"))
        return [](APIClient &c) -> QCoro::Task<> { co_await c.getJSON<DashboardStats>(DashboardPath); };
    if (name == QLatin1String("export"))
        return [](APIClient &c) -> QCoro::Task<> { co_await c.getJSONArray<Card>(ExportPath); };
    if (name == QLatin1String("list"))
        return [](APIClient &c) -> QCoro::Task<> {
            co_await c.getJSONDictionaryArray(QStringLiteral("/api/desktop/list"));
        };
    if (name == QLatin1String("getText"))
        return [](APIClient &c) -> QCoro::Task<> { co_await c.getText(QStringLiteral("/admin/x")); };
    if (name == QLatin1String("getData"))
        return [](APIClient &c) -> QCoro::Task<> { co_await c.getData(QStringLiteral("/admin/x")); };
    if (name == QLatin1String("postJSON"))
        return [](APIClient &c) -> QCoro::Task<> { co_await c.postJSON(QStringLiteral("/admin/x"), WriteBody); };
    if (name == QLatin1String("delete"))
        return [](APIClient &c) -> QCoro::Task<> { co_await c.deleteRequest(QStringLiteral("/admin/x?pks=1")); };
    // Stops the run on a mistyped name in a table, where the function would otherwise end without
    // returning a value.
    qFatal("unknown read");
}

} // namespace

/// The client against a back end that answers too much, too slowly, wrongly or not at all.
class TestHostileClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<TlsTestServer> server;
    // Declared after the server, so it is also destroyed before it, the same order that cleanup()
    // follows.
    std::unique_ptr<APIClient> client;

    // With this cookie a write goes out at once, without first reading pages for a token, so tests
    // can expect exactly one request.
    void giveToken() { client->restoreCookies({{QStringLiteral("csrf_token"), QStringLiteral("tok"), std::nullopt}}); }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<TlsTestServer>();
        QVERIFY2(server->isReady(), qPrintable(server->errorText()));
        client = std::make_unique<APIClient>(testSettings(*server));
        // A first request opens the connection, so that what is measured is the reply alone.
        server->enqueue(Reply::text("warm"));
        runTask(client->getText(QStringLiteral("/warm")));
        // Forgets the warm-up request, so request counts in the tests start at zero.
        server->clearRequests();
    }

    // Runs after a failed check too. The gate may point to a semaphore on the stack of a test that
    // has returned, so it is cleared before the next row can decode anything. The client goes
    // while its server still exists.
    void cleanup()
    {
        Probe::gate = nullptr;
        client.reset();
        server.reset();
    }

    // ---- replies past their limit

    void oversizedReplyIsStoppedAsItArrives_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("chunked");       // else its length is announced
        QTest::addColumn<qint64>("exportLimit"); // 0: the client's own table
        QTest::addColumn<QString>("message");

        const QString eight = QStringLiteral("服务器返回的数据过大（超过 8 MB），已停止接收");
        // clang-format off
        QTest::newRow("dashboard, 200 MB announced") << "dashboard" << 200 * MiB << false << 0LL << eight;
        QTest::newRow("dashboard, 200 MB in chunks") << "dashboard" << 200 * MiB << true << 0LL << eight;
        QTest::newRow("list, 10 MB in chunks") << "list" << 10 * MiB << true << 0LL << eight;
        QTest::newRow("text, 200 MB in chunks") << "getText" << 200 * MiB << true << 0LL << eight;
        QTest::newRow("write reply, 200 MB in chunks") << "postJSON" << 200 * MiB << true << 0LL << eight;
        // The export fits 1,000,000 cards (about 300 MB): only a reply past 640 MB is refused, here at once.
        QTest::newRow("card export, 700 MB announced")
            << "export" << 700 * MiB << false << 0LL << QStringLiteral("服务器返回的数据过大（超过 640 MB），已停止接收");
        // Streaming 640 MB through one process takes too long for a unit test: the export's entry is lowered.
        QTest::newRow("card export, 200 MB in chunks, 32 MB limit")
            << "export" << 200 * MiB << true << 32 * MiB << QStringLiteral("服务器返回的数据过大（超过 32 MB），已停止接收");
        // clang-format on
    }

    void oversizedReplyIsStoppedAsItArrives()
    {
        QFETCH(QString, op);
        QFETCH(qint64, size);
        QFETCH(bool, chunked);
        QFETCH(qint64, exportLimit);
        QFETCH(QString, message);
        if (exportLimit > 0) {
            APIClient::ReplyLimits limits = APIClient::standardReplyLimits();
            // Replaces the whole list of path entries, leaving the export as the one path with a
            // limit of its own; the other limits stay as in the standard table.
            limits.paths = {{ExportPath, exportLimit}};
            client->setReplyLimits(limits);
        }
        giveToken();
        Reply reply = Reply::stream(size, R"({"data":[{"card_key":")", R"("}]})");
        if (chunked)
            reply.inChunks();
        // A handler answers each request alike, so a retry would get the same reply and show up in
        // the request count.
        server->setHandler([reply](const RecordedRequest &) { return reply; });

        const PeakMemory memory;
        StallMeter stalls;
        const auto error = runTaskError<APIError>(read(op)(*client), 60000);
        // Stopped before the checks, so their own work is not measured as a stall.
        stalls.stop();
        QVERIFY(error);
        QCOMPARE(error->kind(), APIError::Kind::Server);
        QCOMPARE(error->errorDescription(), message);
        QCOMPARE(server->requestCount(), 1); // not retried: the next answer would be as large
        // The memory bound is 2 * 8 + 16 = 32 MB by default and 2 * 32 + 16 = 80 MB for the
        // lowered export. The 700 MB row leaves exportLimit at 0 and so gets the 32 MB bound
        // although its limit is 640 MB: it must be refused on its announced length, before the
        // body is collected.
        const qint64 limit = exportLimit > 0 ? exportLimit : 8 * MiB;
        qInfo("peak memory +%.1f MB, worst stall %.0f ms, %.0f ms of it held (%d samples)",
              double(memory.growth()) / MiB, stalls.worstMs(), stalls.worstHeldMs(), stalls.calls());
        // Bounded by the limit (the body read so far, Qt's read buffer, the allocator's slack), not the reply.
        QVERIFY2(!MemoryMeasured || memory.growth() < 2 * limit + 16 * MiB,
                 qPrintable(QStringLiteral("peak grew by %1 MB").arg(memory.growth() / MiB)));
        // Without a single sample the worst stall would prove nothing.
        QVERIFY(stalls.calls() > 0);
        QVERIFY2(stalls.worstHeldMs() < StallBudgetMs, qPrintable(held(stalls)));
    }

    void oversizedErrorPageShowsItsStatus_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("chunked");
        // clang-format off
        QTest::newRow("data, announced") << "getData" << false;
        QTest::newRow("data, in chunks") << "getData" << true;
        QTest::newRow("text, in chunks") << "getText" << true;
        QTest::newRow("write, in chunks") << "postJSON" << true;
        // clang-format on
    }

    // The page of 6 MB is under the 8 MB reply limit, so it is not refused for its size. Growth
    // must still stay below 6 MB, which means an error page may not be held whole.
    void oversizedErrorPageShowsItsStatus()
    {
        QFETCH(QString, op);
        QFETCH(bool, chunked);
        giveToken();
        Reply reply = Reply::stream(6 * MiB, "<html><body><div class=\"alert\">", "</div></body></html>", 500,
                                    "text/html; charset=utf-8");
        if (chunked)
            reply.inChunks();
        server->setHandler([reply](const RecordedRequest &) { return reply; });

        const PeakMemory memory;
        StallMeter stalls;
        const auto error = runTaskError<APIError>(read(op)(*client));
        stalls.stop();
        QVERIFY(error);
        QCOMPARE(error->kind(), APIError::Kind::Http);
        QCOMPARE(error->status(), 500);
        // The message gives the status alone; nothing of the page's alert element may show up in
        // it.
        QCOMPARE(error->errorDescription(), QStringLiteral("请求失败 (HTTP 500)"));
        QCOMPARE(server->requestCount(), 1);
        qInfo("peak memory +%.1f MB, worst stall %.0f ms", double(memory.growth()) / MiB, stalls.worstMs());
        QVERIFY(!MemoryMeasured || memory.growth() < 6 * MiB);
        QVERIFY2(stalls.worstHeldMs() < StallBudgetMs, qPrintable(held(stalls)));
    }

    void replyJustUnderItsLimitIsRead()
    {
        // 8388608 - 64 = 8388544 bytes, opening and closing characters included. The second reply
        // adds 65 and is 8388609 bytes, one past the limit. One is sent in chunks and the other
        // with its length announced, so both ways of counting are covered.
        const qint64 size = 8 * MiB - 64;
        server->enqueue(Reply::stream(size, "[\"", "\"]").inChunks());
        QCOMPARE(runTask(client->getData(QStringLiteral("/admin/x"))).size(), size);
        server->enqueue(Reply::stream(size + 65, "[\"", "\"]"));
        QVERIFY(runTaskError<APIError>(client->getData(QStringLiteral("/admin/x"))));
    }

    // ---- large decodes off the main thread

    void largeReplyIsDecodedOffTheMainThread_data()
    {
        QTest::addColumn<QString>("shape");
        // clang-format off
        QTest::newRow("one 7 MB field") << "field";
        QTest::newRow("a list of 7 MB") << "list";
        // clang-format on
    }

    void largeReplyIsDecodedOffTheMainThread()
    {
        QFETCH(QString, shape);
        const QByteArray element = R"({"text":"x","id":1,"tags":["a","b"],"note":"some words here"})";
        // The element is 61 bytes, 62 with its comma, so it is repeated 7340032 / 62 = 118387
        // times. One more is added without a comma, since JSON allows none before the closing
        // bracket. The total stays under the 8 MB limit.
        Reply reply = shape == QLatin1String("field")
                          ? Reply::stream(7 * MiB, R"([{"text":")", R"("}])")
                          : Reply::json("[" + QByteArray(element + ',').repeated(int(7 * MiB / (element.size() + 1)))
                                        + element + "]");
        server->enqueue(reply);
        // Cleared so that a thread noted by an earlier row cannot pass for this one's.
        Probe::decodedOn = nullptr;

        StallMeter stalls;
        const QList<Probe> list = runTask(client->getJSONArray<Probe>(QStringLiteral("/admin/probe")));
        stalls.stop();
        QVERIFY(!list.isEmpty());
        // Checked for null first: a decode that did not run would also differ from the current
        // thread and pass the next check.
        QVERIFY(Probe::decodedOn.load());
        QVERIFY(Probe::decodedOn.load() != QThread::currentThread());
        qInfo("worst stall %.0f ms", stalls.worstMs());
        QVERIFY2(stalls.worstHeldMs() < StallBudgetMs, qPrintable(held(stalls)));
    }

    void largeUntypedListKeepsTheMainThreadFree()
    {
        // Each row ends in a comma, so the "{}" appended below completes the array. At 73 bytes a
        // row, 7 MB holds about 100,000 of them, far above the 10000 checked.
        const QByteArray row = R"({"id":1,"name":"row","ip":"10.0.0.1","created_at":"2026-01-01 00:00:00"},)";
        server->enqueue(Reply::json("{\"items\":[" + row.repeated(int(7 * MiB / row.size())) + "{}]}"));
        StallMeter stalls;
        const QList<QJsonObject> rows = runTask(client->getJSONDictionaryArray(QStringLiteral("/api/desktop/list")));
        stalls.stop();
        QVERIFY(rows.size() > 10000);
        qInfo("%lld rows, worst stall %.0f ms", qint64(rows.size()), stalls.worstMs());
        QVERIFY2(stalls.worstHeldMs() < StallBudgetMs, qPrintable(held(stalls)));
    }

    void decodeFailureOffTheMainThreadReachesTheCaller()
    {
        // A whole body that is not a list, and a list whose records do not decode: the first failure is kept.
        server->enqueue(Reply::stream(1 * MiB, R"([1,")", R"("])"));
        // The leading 1 is not an object, so Probe::fromJson throws. The caller must receive that
        // DecodingError as an APIError of kind Decoding.
        const auto error = runTaskError<APIError>(client->getJSONArray<Probe>(QStringLiteral("/admin/probe")));
        QVERIFY(error);
        QCOMPARE(error->kind(), APIError::Kind::Decoding);
        // The closing brace is missing, so this body fails as JSON, before any Probe is decoded.
        server->enqueue(Reply::stream(1 * MiB, R"({"a":")", R"(")"));
        const auto bad = runTaskError<APIError>(client->getJSON<Probe>(QStringLiteral("/admin/probe")));
        QVERIFY(bad);
        QCOMPARE(bad->kind(), APIError::Kind::Decoding);
    }

    void callEndsSilentlyWhenItsOwnerGoesDuringTheDecode_data()
    {
        QTest::addColumn<bool>("destroyClient"); // else the scope is cancelled
        // clang-format off
        QTest::newRow("scope cancelled") << false;
        QTest::newRow("client destroyed") << true;
        // clang-format on
    }

    // Holds the decode at the gate, takes its owner away, then lets it go on. The call must still
    // end, with a cancelled error, instead of hanging or returning the list.
    void callEndsSilentlyWhenItsOwnerGoesDuringTheDecode()
    {
        QFETCH(bool, destroyClient);
        QSemaphore gate;
        Probe::gate = &gate;
        // Earlier decodes leave this true, and the wait below would then end before this one has
        // begun.
        Probe::decoding = false;
        server->enqueue(Reply::stream(1 * MiB, R"([{"text":")", R"("}])"));
        const RequestScope scope;
        // The ScopedClient is a temporary that is gone when this statement ends, while the call is
        // still running.
        QCoro::Task<QList<Probe>> call =
            ScopedClient(client.get(), scope).getJSONArray<Probe>(QStringLiteral("/admin/probe"));
        // Runs the event loop while waiting, which the transfer needs to make progress, until the
        // decode is inside Probe::fromJson.
        QTRY_VERIFY(Probe::decoding.load());
        if (destroyClient)
            client.reset();
        else
            scope.cancel();
        // Needed in both cases: without it the decoding thread would stay blocked in acquire().
        gate.release();
        const auto error = runTaskError<APIError>(std::move(call), 5000);
        QVERIFY(error);
        QVERIFY(error->isCancelled());
    }

    // ---- the CSRF token

    void tokenThatCouldSplitAHeaderIsNeverSent_data()
    {
        QTest::addColumn<QByteArray>("token");
        // clang-format off
        QTest::newRow("CR LF and a header") << QByteArray("abc\r\nX-Injected: 1");
        QTest::newRow("line feed") << QByteArray("abc\ndef");
        QTest::newRow("blank") << QByteArray("abc def");
        QTest::newRow("tab") << QByteArray("abc\tdef");
        QTest::newRow("DEL") << QByteArray("abc\x7f");
        QTest::newRow("not ASCII") << QByteArray("令牌abc");
        // clang-format on
    }

    // The client has no cookie here, so both writes must look for a token in the pages, and each
    // page offers the same unusable one. After four GETs the write is given up.
    void tokenThatCouldSplitAHeaderIsNeverSent()
    {
        QFETCH(QByteArray, token);
        server->setHandler([token](const RecordedRequest &) {
            return Reply::html("<html><head><meta name=\"csrf-token\" content=\"" + token + "\"></head></html>");
        });
        for (const QString &op : {QStringLiteral("postJSON"), QStringLiteral("delete")}) {
            server->clearRequests();
            const auto error = runTaskError<APIError>(read(op)(*client));
            QVERIFY(error);
            QCOMPARE(error->kind(), APIError::Kind::Server);
            QCOMPARE(error->errorDescription(), QStringLiteral("无法获取 CSRF 令牌"));
            // Every page was read for a token and nothing was written.
            const QList<RecordedRequest> requests = server->requests();
            QCOMPARE(requests.size(), 4);
            for (const RecordedRequest &request : requests)
                QCOMPARE(request.method, QByteArray("GET"));
        }
        // The parser itself must turn the value down, apart from any check made when sending.
        QCOMPARE(
            APIClient::csrfTokenFromPage(QString::fromUtf8("<meta name=\"csrf-token\" content=\"" + token + "\">")),
            std::nullopt);
    }

    // The cookie literal is split after \x01 because a hex escape takes in each hex digit that
    // follows, and the b would become part of it.
    void cookieTokenThatMayNotBeSentIsPassedOver()
    {
        // Like a page's token that may not be sent, the cookie's counts as none: the pages are read instead.
        server->enqueue(Reply::text("ok").withCookie("csrf_token=a\x01"
                                                     "b; Path=/; Secure"));
        runTask(client->getText(QStringLiteral("/admin/")));
        server->clearRequests();
        // A write would be answered with a valid "{}" and succeed, so the error shows that none
        // was sent.
        server->setHandler([](const RecordedRequest &r) {
            return r.method == "GET" ? Reply::html("<html></html>") : Reply::json("{}");
        });
        const auto error = runTaskError<APIError>(read(QStringLiteral("postJSON"))(*client));
        QVERIFY(error);
        QCOMPARE(error->errorDescription(), QStringLiteral("无法获取 CSRF 令牌"));
        QCOMPARE(server->requestCount(), 4); // the four pages, and no write

        server->clearRequests();
        server->setHandler([](const RecordedRequest &r) {
            return r.method == "GET" ? Reply::html("<meta name=\"csrf-token\" content=\"page-tok\">")
                                     : Reply::json("{}");
        });
        runTask(read(QStringLiteral("postJSON"))(*client));
        const QList<RecordedRequest> requests = server->requests();
        // The first page already has a usable token, so one GET and the POST are enough. The
        // cookie from the first half is still set and still passed over.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(1).method, QByteArray("POST"));
        QCOMPARE(requests.at(1).header("X-CSRF-Token"), QByteArray("page-tok"));
    }

    void tokenFromPage_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("token"); // "" for none
        // clang-format off
        QTest::newRow("name before content") << R"(<meta name="csrf-token" content="t0k-1.2_3">)" << "t0k-1.2_3";
        QTest::newRow("capitals") << R"(<META NAME="CSRF-TOKEN" CONTENT="AbC">)" << "AbC";
        // Only a content that follows the name in the same tag counts.
        QTest::newRow("content before name") << R"(<meta content="t" name="csrf-token">)" << "";
        // The double quote is left out because it would end the value.
        QTest::newRow("every visible ASCII character") << R"(<meta name="csrf-token" content="!#$%&'()*+,-./09:;<=>?@AZ[\]^_`az{|}~">)"
                                                       << R"(!#$%&'()*+,-./09:;<=>?@AZ[\]^_`az{|}~)";
        QTest::newRow("line break in the value") << "<meta name=\"csrf-token\" content=\"a\r\nb\">" << "";
        QTest::newRow("empty value") << R"(<meta name="csrf-token" content="">)" << "";
        QTest::newRow("no tag") << "<html></html>" << "";
        QTest::newRow("of two contents, the last") << R"(<meta name="csrf-token" content="a" content="b">)" << "b";
        QTest::newRow("name after the content, in another tag") << R"(<meta content="a"><meta name="csrf-token">)" << "";
        QTest::newRow("first tag that has both") << R"(<meta name="csrf-token"><meta name="csrf-token" content="t2"><meta name="csrf-token" content="t3">)" << "t2";
        // The > inside the quotes belongs to the value and does not end it.
        QTest::newRow("value past the tag's end") << R"(<meta name="csrf-token" content="a>b">)" << "a>b";
        // Unicode case folding maps U+017F to s and U+212A to k, so this name equals csrf-token
        // when case is ignored.
        QTest::newRow("long s and Kelvin sign") << QStringLiteral("<meta name=\"c\u017Frf-to\u212Aen\" content=\"t\">") << "t";
        // Long runs that a pattern backtracks over, from every "<meta" to the tag's end and back; past a few
        // thousand it gave up and found nothing.
        const QString tag = QString::fromLatin1(R"(<meta name="csrf-token" content="tok">)");
        // 5000 copies of 24 characters put 120,000 characters before the first >, with no content
        // among them. The real tag behind them must still be found.
        QTest::newRow("hostile: names without a content, then the tag") << QString::fromLatin1(R"(<meta name="csrf-token" )").repeated(5000) + u'>' + tag << "tok";
        QTest::newRow("hostile: contents without quotes, then the tag") << QString::fromLatin1(R"(<meta name="csrf-token" content=)").repeated(5000) + u'>' + tag << "tok";
        QTest::newRow("hostile: names, never a tag's end") << QString::fromLatin1(R"(<meta name="csrf-token" )").repeated(5000) << "";
        QTest::newRow("hostile: metas, never a tag's end, then the tag") << QStringLiteral("<meta").repeated(50000) + tag << "tok";
        QTest::newRow("hostile: a value never closed") << QStringLiteral("<meta name=\"csrf-token\" content=\"") + QString(100000, u'a') << "";
        // clang-format on
    }

    void tokenFromPage()
    {
        QFETCH(QString, html);
        QFETCH(QString, token);
        // A missing token and an empty one both become "" here, so the table does not tell them
        // apart.
        QCOMPARE(APIClient::csrfTokenFromPage(html).value_or(QString()), token);
    }

    // ---- transfer failures in Chinese

    void transferFailureIsTold_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("idle time-out") << "idle" << "连接服务器超时，请检查网络后重试";
        QTest::newRow("whole-transfer cap") << "cap" << "连接服务器超时，请检查网络后重试";
        QTest::newRow("connection refused") << "refused" << "无法连接到服务器（连接被拒绝），请稍后重试";
        QTest::newRow("connection closed") << "closed" << "服务器断开了连接，请稍后重试";
        QTest::newRow("connection reset") << "reset" << "服务器断开了连接，请稍后重试";
        QTest::newRow("host not found") << "nohost" << "找不到服务器，请检查网络连接";
        QTest::newRow("untrusted certificate") << "untrusted" << "服务器证书不受信任，已拒绝连接";
        QTest::newRow("certificate for another host") << "wrongHost" << "服务器证书与服务器地址不符，已拒绝连接";
        QTest::newRow("expired certificate") << "expired" << "服务器证书已过期或尚未生效，已拒绝连接";
        // clang-format on
    }

    void transferFailureIsTold()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, text);
        // Dropped first because the timeouts and settings differ by scenario and the server may be
        // replaced below.
        client.reset();
        Settings settings = testSettings(*server);
        if (scenario == QLatin1String("refused")) {
            // A port that was just free: nothing listens there any more.
            QTcpServer probe;
            // Port 0 lets the system choose a free port, which is then closed and used as the
            // address that refuses.
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            const quint16 port = probe.serverPort();
            probe.close();
            settings.baseUrl = QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port));
        } else if (scenario == QLatin1String("nohost")) {
            // The .invalid domain is reserved and has no hosts, so the lookup fails on any
            // network.
            settings.baseUrl = QUrl(QStringLiteral("https://vantrel-test.invalid"));
        } else if (scenario == QLatin1String("untrusted")) {
            // Without the extra CA file the client has no reason to trust the test server's
            // certificate.
            settings.extraCaFile.clear();
        } else if (scenario == QLatin1String("wrongHost") || scenario == QLatin1String("expired")) {
            TlsServerOptions options;
            if (scenario == QLatin1String("wrongHost"))
                options.address = QHostAddress(QStringLiteral("127.0.0.2"));
            else
                options.validSeconds = -60;
            // These two scenarios depend on options given when the server is built, so a new one
            // is needed, and the settings are taken from it again.
            server = std::make_unique<TlsTestServer>(options);
            QVERIFY2(server->isReady(), qPrintable(server->errorText()));
            settings = testSettings(*server);
        }
        client = std::make_unique<APIClient>(settings);
        // The first value limits idle time and the second the whole transfer. Each scenario
        // shortens one to 500 ms and leaves the other at 45 s, so the time-out can only come from
        // the one under test.
        if (scenario == QLatin1String("idle"))
            client->setTimeouts(500ms, 45s);
        if (scenario == QLatin1String("cap"))
            client->setTimeouts(45s, 500ms);
        // In the refused, host and certificate scenarios no request should get this far; "reached"
        // would let the call succeed and fail the test.
        server->setHandler([scenario](const RecordedRequest &) {
            if (scenario == QLatin1String("idle"))
                return Reply::hang();
            if (scenario == QLatin1String("cap"))
                return Reply::text(QByteArray(4096, 'x')).dripped(1, 50); // never idle, never done in time
            if (scenario == QLatin1String("closed"))
                return Reply::drop();
            if (scenario == QLatin1String("reset"))
                return Reply::reset();
            return Reply::text("reached");
        });

        // Starts after the client is built and before the call, so it holds what this transfer
        // logs.
        const ClientLog log;
        const auto error = runTaskError<APIError>(
            client->getData(QStringLiteral("/admin/x"), {{QStringLiteral("secret"), QStringLiteral("s3cr3t")}}), 20000);
        QVERIFY(error);
        QCOMPARE(error->kind(), APIError::Kind::Transport);
        QCOMPARE(error->errorDescription(), text);
        // Qt's own words stay in the client's log, without the query.
        const QStringList failures = log.lines().filter(QStringLiteral("transfer failed"));
        QVERIFY2(!failures.isEmpty(), qPrintable(log.lines().join(u'\n')));
        // Looks through each recorded line, not just the failures, for the query value passed
        // above.
        QVERIFY(!log.lines().join(u'\n').contains(QLatin1String("s3cr3t")));
        server->closeConnections();
    }

    // ---- redirects

    void redirectIsRefusedInWords_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        // Five operations with two statuses each give ten rows; 307 is tried on getData alone.
        for (const char *op : {"getText", "getData", "dashboard", "postJSON", "delete"}) {
            QTest::addRow("%s 302", op) << op << 302;
            QTest::addRow("%s 301", op) << op << 301;
        }
        QTest::newRow("getData 307") << "getData" << 307;
    }

    void redirectIsRefusedInWords()
    {
        QFETCH(QString, op);
        QFETCH(int, status);
        giveToken();
        Reply reply = Reply::redirect("https://elsewhere.example/admin/", status);
        // A body that must not replace the refusal text in the message.
        reply.body = "moved";
        server->enqueue(reply);
        server->enqueue(Reply::json("{}"));
        const auto error = runTaskError<APIError>(read(op)(*client));
        QVERIFY(error);
        QCOMPARE(error->kind(), APIError::Kind::Http);
        QCOMPARE(error->status(), status);
        QCOMPARE(error->errorDescription(), QStringLiteral("服务器返回了重定向，已拒绝跟随"));
        // The next request is the next the server sees: nothing followed the redirect in between.
        QCOMPARE(runTask(client->getData(QStringLiteral("/admin/probe"))), QByteArray("{}"));
        // One request for the redirect and one for the probe: the refused call was not retried
        // either, and giveToken() spared the writes their page reads.
        QCOMPARE(server->requestCount(), 2);
        QCOMPARE(server->lastRequest().path(), QByteArray("/admin/probe"));
    }
};

QTEST_MAIN(TestHostileClient)
#include "tst_hostile_client.moc"
