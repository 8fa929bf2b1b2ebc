// The HTTP/1.1 layer: limits, malformed requests, keep-alive and pipelining, idle connections, latency.

#include "DevBackendFixture.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QSslSocket>
#include <QTest>

using namespace harness;

// Sends hand-written request bytes to a running backend and checks the status line, the framing
// and when the connection closes, things a regular HTTP client would hide or correct. Most tests
// share one backend started with a small body limit and a short idle time-out. The large-reply and
// latency tests start their own, because they need other options. The ordinary client is used
// where a sign-in or a well-formed request is enough.
class DevBackendHttpTest : public QObject
{
    Q_OBJECT

private:
    // The refusal rows and the waiting times below are chosen to fit these values: a declared body
    // of 70000 bytes exceeds 65536, and one second of idling ends a connection well within each
    // exchange's limit.
    Fixture m_fx{
        {QStringLiteral("--max-body"), QStringLiteral("65536"), QStringLiteral("--idle-timeout"), QStringLiteral("1")}};

    // "HTTP/1.1 " is 9 characters long, so the three after it are the code: "HTTP/1.1 404 ..."
    // gives 404. An empty or foreign reply gives 0, which matches no expected status.
    static int statusOf(const QByteArray &response)
    {
        if (!response.startsWith("HTTP/1.1 "))
            return 0;
        return response.mid(9, 3).toInt();
    }

private slots:
    void initTestCase() { QVERIFY(m_fx.start()); }

    void malformedRequestsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        // Ends after the Host line without the blank line, so that rows can append headers. Each
        // row has to finish the header block itself.
        const QByteArray get = "GET /security/public-key HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        // clang-format off
        QTest::newRow("body over the limit")
            << QByteArray("POST /admin/login HTTP/1.1\r\nHost: x\r\nContent-Length: 70000\r\n\r\n") << 413;
        QTest::newRow("header over the limit") << get + "X-Big: " + QByteArray(20000, 'a') + "\r\n\r\n" << 431;
        // The blank line never comes, so the server has to refuse on size alone and not wait for
        // the end.
        QTest::newRow("header block without end") << get + "X-Big: " + QByteArray(20000, 'a') << 431;
        // clang-format on
        QByteArray many = get;
        // These 120 lines add up to only about 1.2 kB, far less than the 20000 bytes above, so it
        // is their number that is refused.
        for (int i = 0; i < 120; ++i)
            many += "X-H" + QByteArray::number(i) + ": v\r\n";
        // clang-format off
        QTest::newRow("too many headers") << many + "\r\n" << 431;
        QTest::newRow("request line of two words") << QByteArray("GET /\r\n\r\n") << 400;
        QTest::newRow("lower-case method") << QByteArray("get / HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("absolute target") << QByteArray("GET http://x/ HTTP/1.1\r\n\r\n") << 400;
        // The request line is well formed and just names a version that is not served, hence 505
        // and not 400.
        QTest::newRow("unknown version") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 505;
        // The chunked body is valid and empty; it is the transfer coding itself that is not
        // supported.
        QTest::newRow("chunked body") << get + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n" << 501;
        QTest::newRow("bad content length") << get + "Content-Length: 12x\r\n\r\n" << 400;
        // Two body bytes follow, enough for either length, so the contradiction is the only fault.
        QTest::newRow("conflicting lengths") << get + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab" << 400;
        QTest::newRow("folded header") << get + "X-A: 1\r\n  continued\r\n\r\n" << 400;
        QTest::newRow("header without colon") << get + "NoColon\r\n\r\n" << 400;
        // %ff decodes to the byte 0xFF, which cannot occur in UTF-8.
        QTest::newRow("path not UTF-8") << QByteArray("GET /admin/%ff HTTP/1.1\r\n\r\n") << 400;
        // The same path without the query answers 200, so the query alone causes the refusal.
        QTest::newRow("query not UTF-8") << QByteArray("GET /security/public-key?x=%ff HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("unknown public path") << QByteArray("GET /nothing HTTP/1.1\r\n\r\n") << 404;
        // clang-format on
    }

    void malformedRequestsAreRefused()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        const RawResult r = rawExchange(m_fx.backend, request, 3000);
        QCOMPARE(statusOf(r.received), status);
        // Even a request that could not be parsed gets a body with a "msg" field. The raw reply is
        // printed on failure.
        QVERIFY2(r.received.contains("\"msg\""), r.received.constData());
        // The server goes on serving.
        QVERIFY(m_fx.backend.isRunning());
        QCOMPARE(Client(m_fx.backend).get(QStringLiteral("/security/public-key")).status, 200);
    }

    void pipelinedRequestsAreAnsweredInOrder()
    {
        // Both requests go out together. The second asks for the connection to be closed, so the
        // exchange ends without waiting for the idle time-out.
        const QByteArray two = "GET /security/public-key HTTP/1.1\r\nHost: x\r\n\r\n"
                               "GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        const RawResult r = rawExchange(m_fx.backend, two, 3000);
        // indexOf() gives -1 when the second reply is missing; a positive position after a leading
        // 200 proves both presence and order.
        const qsizetype second = r.received.indexOf("HTTP/1.1 404");
        QVERIFY2(r.received.startsWith("HTTP/1.1 200") && second > 0, r.received.constData());
        QVERIFY(r.closedByServer);
    }

    void aLargeReplyLeavesWholeBeforeThePipelinedNext()
    {
        // The export of 3,000 cards (about 1 MB) goes out a piece at a time; the request behind it waits.
        Fixture fx({QStringLiteral("--cards"), QStringLiteral("3000")});
        QVERIFY(fx.start());
        Client c(fx.backend);
        QVERIFY(c.signInOk(accounts::vendor));
        // Serves as the reference for the raw exchange below; the card data must not change
        // between the two reads.
        const QByteArray whole = c.get(QStringLiteral("/admin/card/export/json")).body;
        QVERIFY(whole.size() > 512 * 1024);
        // The raw request does not pass through the client, so its session cookie is copied in by
        // hand.
        const QByteArray two = "GET /admin/card/export/json HTTP/1.1\r\nHost: x\r\nCookie: session="
                               + c.cookie("session")
                               + "\r\n\r\n"
                                 "GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        const RawResult r = rawExchange(fx.backend, two, 20000);
        QVERIFY2(r.received.startsWith("HTTP/1.1 200"), r.received.left(200).constData());
        // The body starts 4 bytes after the first "\r\n\r\n", and its length is known from the
        // reference.
        const qsizetype bodyAt = r.received.indexOf("\r\n\r\n") + 4;
        QVERIFY(r.received.mid(bodyAt, whole.size()) == whole);
        // The next reply has to begin at the very next byte: nothing lost, repeated or mixed in.
        QVERIFY(r.received.mid(bodyAt + whole.size()).startsWith("HTTP/1.1 404"));
        QVERIFY(r.closedByServer);
    }

    void connectionHeadersAreHonoured()
    {
        // HTTP/1.0 without a Connection header means close after the reply. The status line still
        // says HTTP/1.1, which statusOf relies on.
        RawResult r = rawExchange(m_fx.backend, "GET /security/public-key HTTP/1.0\r\n\r\n", 3000);
        QCOMPARE(statusOf(r.received), 200);
        QVERIFY(r.received.contains("Connection: close"));
        QVERIFY(r.closedByServer);
        // Kept alive until the idle time-out (1 s here) runs out.
        QElapsedTimer timer;
        timer.start();
        r = rawExchange(m_fx.backend, "GET /security/public-key HTTP/1.1\r\nHost: x\r\n\r\n", 5000);
        QCOMPARE(statusOf(r.received), 200);
        QVERIFY(r.received.contains("Connection: keep-alive"));
        QVERIFY(r.closedByServer);
        // Separates a close by time-out from one right after the reply. The bound sits a little
        // under 1 s to allow for timer tolerance.
        QVERIFY(timer.elapsed() >= 900);
    }

    void idleAndSlowConnectionsAreClosed()
    {
        RawResult r = rawExchange(m_fx.backend, QByteArray(), 4000);
        QVERIFY(r.closedByServer);
        // A connection that never completed a request is closed silently, without an error reply.
        QVERIFY(r.received.isEmpty());
        // Half a request that never ends.
        r = rawExchange(m_fx.backend, "GET /security/public-key HTTP/1.1\r\nHost:", 4000);
        QVERIFY(r.closedByServer);
        QVERIFY(r.received.isEmpty());
    }

    void methodNotAllowedNamesTheAllowedOnes()
    {
        Client c(m_fx.backend);
        QVERIFY(c.signInOk(accounts::vendor));
        Reply r = c.del(QStringLiteral("/admin/card/export/json"));
        QCOMPARE(r.status, 405);
        QCOMPARE(r.header("Allow"), QByteArray("GET"));
        // A deletion's refusal is shown as its body: plain text, also where no route matched.
        QCOMPARE(r.text(), QStringLiteral("不支持的请求方法"));
        r = c.del(QStringLiteral("/admin/software/delete/7"));
        QCOMPARE(r.status, 404);
        QCOMPARE(r.text(), QStringLiteral("接口不存在"));
        // The route exists but takes POST, so this is 405 and not 404.
        QCOMPARE(c.get(QStringLiteral("/admin/api/announcements/delete/1")).status, 405);
        // Unknown ids do not match a route.
        QCOMPARE(c.postJson(QStringLiteral("/admin/api/announcements/delete/abc"), {}).status, 404);
    }

    void latencyDelaysRepliesWithoutSerializingThem()
    {
        Fixture fx({QStringLiteral("--latency-ms"), QStringLiteral("1000")});
        QVERIFY(fx.start());
        BackendProcess &slow = fx.backend;

        // A handshake on a second connection completes while the first reply still waits.
        QSslSocket first;
        first.setSslConfiguration(slow.tls());
        first.connectToHostEncrypted(QStringLiteral("127.0.0.1"), slow.port());
        QVERIFY(first.waitForEncrypted(10000));
        QElapsedTimer timer;
        // Started before the first request is written, so the measured time cannot come out
        // shorter than the delay.
        timer.start();
        first.write("GET /security/public-key HTTP/1.1\r\nHost: x\r\n\r\n");
        first.flush();
        QSslSocket second;
        second.setSslConfiguration(slow.tls());
        second.connectToHostEncrypted(QStringLiteral("127.0.0.1"), slow.port());
        QVERIFY(second.waitForEncrypted(10000));
        second.write("GET /security/public-key HTTP/1.1\r\nHost: x\r\n\r\n");
        second.flush();
        QVERIFY(first.bytesAvailable() == 0);

        QByteArray a;
        QByteArray b;
        // Polls the two sockets in turn with short waits, so neither holds up the other, until
        // both header blocks are in or 10 s have passed.
        while (timer.elapsed() < 10000 && (!a.contains("\r\n\r\n") || !b.contains("\r\n\r\n"))) {
            first.waitForReadyRead(20);
            second.waitForReadyRead(20);
            a += first.readAll();
            b += second.readAll();
        }
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(statusOf(a), 200);
        QCOMPARE(statusOf(b), 200);
        // Replies delayed side by side finish after about 1 s. The lower bound shows that the
        // delay was applied at all.
        QVERIFY2(elapsed >= 950, qPrintable(QString::number(elapsed)));
        // Two delayed replies in turn would need 2 s.
        QVERIFY2(elapsed < 1900, qPrintable(QString::number(elapsed)));
    }
};

// The latency test gets by without a running event loop: its sockets are driven by their waitFor
// calls.
QTEST_GUILESS_MAIN(DevBackendHttpTest)
#include "tst_devbackend_http.moc"
