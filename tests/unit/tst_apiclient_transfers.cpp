#include "ApiClientFixture.h"
#include "ScopedClient.h"

#include <QThread>

namespace {

/// A reader of a streamed body that keeps each piece it is fed.
struct PieceRecorder {
    QList<QByteArray> pieces;
    bool cancelled = false;
    bool finished = false;
    bool finishedOffMain = false;

    void feed(QByteArrayView bytes) { pieces.append(bytes.toByteArray()); }
    QByteArray finish()
    {
        finished = true;
        finishedOffMain = QThread::currentThread() != QCoreApplication::instance()->thread();
        return pieces.join();
    }
    void cancel() { cancelled = true; }
};

} // namespace

Q_DECLARE_METATYPE(Reply)

/// Retries, time-outs and cancellation of the client's calls against the scripted TLS server.
class TestAPIClientTransfers : public ApiClientFixture
{
    Q_OBJECT

    /// The readers a streamed read made, in order.
    QList<std::shared_ptr<PieceRecorder>> readers;
    QCoro::Task<QByteArray> streamed(const QString &path)
    {
        return client->getStreamed(path, [this] {
            readers.append(std::make_shared<PieceRecorder>());
            return readers.back();
        });
    }

private Q_SLOTS:
    void init() { makeServerAndClient(); }
    void cleanup() { dropServerAndClient(); }

    // ---- a read streamed to a reader

    // A 2xx body reaches the reader piece by piece as it arrives, not whole at the end; the reader finishes
    // on a pool thread.
    void streamedBodyIsFedAsItArrives()
    {
        readers.clear();
        QByteArray body = "[";
        for (int i = 0; i < 400; ++i)
            body += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i) + "}";
        body += "]";
        server->enqueue(Reply::json(body).dripped(1024, 20));
        QCOMPARE(runTask(streamed(QStringLiteral("/export"))), body);
        QCOMPARE(readers.size(), 1);
        QVERIFY2(readers[0]->pieces.size() > 2, qPrintable(QString::number(readers[0]->pieces.size())));
        QVERIFY(readers[0]->finishedOffMain);
        QVERIFY(!readers[0]->cancelled);
    }

    // A body cut off mid-way is read again by a fresh reader; the first one is cancelled.
    void streamedReadRetriedWithAFreshReader()
    {
        readers.clear();
        client->setTimeouts(2s, 45s);
        server->enqueue(Reply::rawBytes("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n[{\"id\":1},"));
        server->enqueue(Reply::json(R"([{"id":2}])"));
        QCOMPARE(runTask(streamed(QStringLiteral("/export"))), QByteArray(R"([{"id":2}])"));
        QCOMPARE(readers.size(), 2);
        QCOMPARE(readers[0]->pieces.join(), QByteArray(R"([{"id":1},)"));
        QVERIFY(readers[0]->cancelled && !readers[0]->finished);
        QVERIFY(!readers[1]->cancelled);
    }

    // Whatever ends a streamed read early ends it as getData ends the same reply; a failure's page is read
    // whole and never fed, and no reader is left running.
    void streamedReadFailsAsAWholeRead_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("fed");
        // clang-format off
        QTest::newRow("403 with a message") << Reply::json(R"({"error":"没有权限"})", 403) << false;
        QTest::newRow("500 page") << Reply::html("<html><body>出错了</body></html>", 500) << false;
        QTest::newRow("lost sign-in") << Reply::redirect("/admin/login?next=/export") << false;
        QTest::newRow("other redirect") << Reply::redirect("/elsewhere") << false;
        QTest::newRow("dropped mid-body") << Reply::rawBytes("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n[{\"id\":1},") << true;
        QTest::newRow("too large, announced") << Reply::json(QByteArray(20000, ' ') + "[]") << false;
        QTest::newRow("too large, unannounced") << Reply::json(QByteArray(20000, ' ') + "[]").inChunks().dripped(1000, 5) << true;
        // clang-format on
    }
    void streamedReadFailsAsAWholeRead()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, fed);
        readers.clear();
        client->setTimeouts(2s, 45s);
        ReplyLimits limits = APIClient::standardReplyLimits();
        limits.paths = {{QStringLiteral("/export"), 8 * 1024}};
        client->setReplyLimits(limits);
        server->setHandler([reply](const RecordedRequest &) { return reply; });
        const auto whole = runTaskError<APIError>(client->getData(QStringLiteral("/export")));
        const auto streamedError = runTaskError<APIError>(streamed(QStringLiteral("/export")));
        QVERIFY(whole && streamedError);
        QCOMPARE(streamedError->kind(), whole->kind());
        QCOMPARE(streamedError->status(), whole->status());
        QCOMPARE(streamedError->errorDescription(), whole->errorDescription());
        QVERIFY(!readers.isEmpty());
        bool anyFed = false;
        for (const auto &r : std::as_const(readers)) {
            anyFed = anyFed || !r->pieces.isEmpty();
            QVERIFY(r->cancelled);
            QVERIFY(!r->finished);
        }
        QCOMPARE(anyFed, fed);
    }

    // ---- retries and time-outs

    void readIsRetriedOnceAfterATimeOut()
    {
        client->setTimeouts(TestTimeOut, 45s);
        server->enqueue(Reply::hang());
        server->enqueue(Reply::text("second"));
        QCOMPARE(runTask(client->getText(QStringLiteral("/admin/x"))), QStringLiteral("second"));
        QCOMPARE(server->requestCount(), 2);
    }

    void readFailsAfterItsOneRetry()
    {
        client->setTimeouts(TestTimeOut, 45s);
        server->setHandler([](const RecordedRequest &) { return Reply::hang(); });
        const auto error = runTaskError<APIError>(client->getData(QStringLiteral("/admin/x")));
        QVERIFY(error);
        QCOMPARE(error->kind(), APIError::Kind::Transport);
        QCOMPARE(error->errorDescription(), QStringLiteral("连接服务器超时，请检查网络后重试"));
        QCOMPARE(requestsBeforeProbe(), 2);
    }

    void readGoesOutAtMostTwiceWhenConnectionsDrop_data()
    {
        QTest::addColumn<bool>("warm");      // the read goes out on a kept-alive connection
        QTest::addColumn<bool>("everyDrop"); // else only the first connection drops
        // clang-format off
        QTest::newRow("new connection, every one drops") << false << true;
        QTest::newRow("kept-alive connection, every one drops") << true << true;
        QTest::newRow("new connection, the first drops") << false << false;
        QTest::newRow("kept-alive connection, the first drops") << true << false;
        // clang-format on
    }

    void readGoesOutAtMostTwiceWhenConnectionsDrop()
    {
        QFETCH(bool, warm);
        QFETCH(bool, everyDrop);
        if (warm) {
            server->enqueue(Reply::text("warm"));
            runTask(client->getText(QStringLiteral("/warm")));
            server->clearRequests();
        }
        // Qt alone would send it four times on each attempt.
        server->enqueue(Reply::drop());
        server->setHandler(
            [everyDrop](const RecordedRequest &) { return everyDrop ? Reply::drop() : Reply::text("second"); });
        if (everyDrop) {
            const auto error = runTaskError<APIError>(client->getData(QStringLiteral("/admin/x")));
            QVERIFY(error);
            QCOMPARE(error->kind(), APIError::Kind::Transport);
            QCOMPARE(error->errorDescription(), QStringLiteral("服务器断开了连接，请稍后重试"));
        } else {
            QCOMPARE(runTask(client->getText(QStringLiteral("/admin/x"))), QStringLiteral("second"));
        }
        QCOMPARE(requestsBeforeProbe(), 2);
    }

    void httpErrorIsNotRetried()
    {
        server->setHandler([](const RecordedRequest &) { return Reply::text("boom", 500); });
        QVERIFY(runTaskError<APIError>(client->getData(QStringLiteral("/admin/x"))));
        QCOMPARE(server->requestCount(), 1);
    }

    void writeIsSentOnce_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("drop"); // else hang past the time-out
        for (const QString &op : AllOperations.mid(2)) {
            QTest::addRow("%s timing out", qPrintable(op)) << op << false;
            QTest::addRow("%s dropped", qPrintable(op)) << op << true;
        }
    }

    void writeIsSentOnce()
    {
        QFETCH(QString, op);
        QFETCH(bool, drop);
        giveToken();
        client->setTimeouts(TestTimeOut, 45s);
        // A warm connection first: Qt resends on its own when a kept-alive connection closes under a request.
        server->enqueue(Reply::text("warm"));
        runTask(client->getText(QStringLiteral("/warm")));
        server->setHandler([drop](const RecordedRequest &) { return drop ? Reply::drop() : Reply::hang(); });
        const auto error = runTaskError<APIError>(operation(op)(*client));
        QVERIFY(error);
        QCOMPARE(error->kind(), APIError::Kind::Transport);
        QCOMPARE(requestsBeforeProbe(), 2);
    }

    void wholeTransferIsCapped()
    {
        client->setTimeouts(45s, TestTimeOut);
        // The idle time-out is far away: only the cap can end these, well before one idle time-out.
        server->setHandler([](const RecordedRequest &) { return Reply::hang(); });
        QElapsedTimer clock;
        clock.start();
        const auto error = runTaskError<APIError>(client->getText(QStringLiteral("/slow")));
        QVERIFY(error);
        QCOMPARE(error->kind(), APIError::Kind::Transport);
        QCOMPARE(error->errorDescription(), QStringLiteral("连接服务器超时，请检查网络后重试"));
        QVERIFY(clock.elapsed() < 45000);
        QCOMPARE(server->requestCount(), 2);
    }

    void truncatedBodyIsATransferFailure()
    {
        // A status line came, but the connection closed before the body: not an HTTP reply to hand on.
        client->setTimeouts(2s, 45s);
        server->setHandler([](const RecordedRequest &) {
            return Reply::rawBytes("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
        });
        const auto error = runTaskError<APIError>(client->getText(QStringLiteral("/cut")));
        QVERIFY(error);
        QCOMPARE(error->kind(), APIError::Kind::Transport);
    }

    void destroyingTheClientMidRequestEndsTheCall_data()
    {
        QTest::addColumn<QString>("op");
        for (const QString &op : AllOperations)
            QTest::newRow(qPrintable(op)) << op;
    }

    void destroyingTheClientMidRequestEndsTheCall()
    {
        QFETCH(QString, op);
        giveToken();
        server->setHandler([](const RecordedRequest &) { return Reply::hang(); });
        auto ended = std::make_shared<std::optional<bool>>();
        // The caller's coroutine must resume (as cancelled), not wait for ever.
        [](QCoro::Task<> call, std::shared_ptr<std::optional<bool>> ended) -> QCoro::Task<> {
            try {
                co_await std::move(call);
                *ended = false;
            } catch (const APIError &e) {
                *ended = e.isCancelled();
            }
        }(operation(op)(*client), ended);
        QVERIFY(server->waitForRequests(1));
        client.reset();
        QVERIFY(ended->has_value());
        QVERIFY(**ended);
        server->closeConnections();
        // The replies the client left behind go now, before the next test's server and client.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- cancellation

    void cancellingAScopeEndsEveryOperation_data()
    {
        QTest::addColumn<QString>("op");
        for (const QString &op : AllOperations)
            QTest::newRow(qPrintable(op)) << op;
    }

    void cancellingAScopeEndsEveryOperation()
    {
        QFETCH(QString, op);
        giveToken();
        server->setHandler([](const RecordedRequest &) { return Reply::hang(); });
        const RequestScope scope;
        const ScopedClient scoped(client.get(), scope);
        QCoro::Task<> call = operation<const ScopedClient>(op)(scoped);
        QVERIFY(server->waitForRequests(1));
        QTimer::singleShot(0, [scope] { scope.cancel(); });
        const auto error = runTaskError<APIError>(std::move(call), 2000);
        QVERIFY(error);
        QVERIFY(error->isCancelled());
        // Ended, not retried: a cancelled read is not a transfer failure.
        QCOMPARE(requestsBeforeProbe(), 1);
    }

    // When the back end goes away every request in flight fails at once. A screen's load ends at its first
    // failure and cancels the rest, whose own failures are by then already on their way from the network
    // thread: each call still ends once, and Qt is never made to report a second error on one reply.
    void failuresArrivingTogetherAreEachReportedOnce_data()
    {
        QTest::addColumn<bool>("dropped"); // else nothing listens any more
        // clang-format off
        QTest::newRow("back end gone") << false;
        QTest::newRow("connections dropped mid-request") << true;
        // clang-format on
    }

    void failuresArrivingTogetherAreEachReportedOnce()
    {
        QFETCH(bool, dropped);
        const WarningRecorder warnings;
        server->setHandler([](const RecordedRequest &) { return Reply::hang(); });
        if (!dropped)
            server->close();

        const RequestScope scope;
        const ScopedClient scoped(client.get(), scope);
        auto outcomes = std::make_shared<QStringList>();
        const auto call = [](QCoro::Task<APIClient::FormResponse> request, RequestScope scope,
                             std::shared_ptr<QStringList> outcomes) -> QCoro::Task<> {
            try {
                co_await std::move(request);
                outcomes->append(QStringLiteral("answered"));
            } catch (const APIError &e) {
                outcomes->append(e.isCancelled() ? QStringLiteral("cancelled") : QStringLiteral("failed"));
                if (!e.isCancelled())
                    scope.cancel();
            }
        };
        constexpr int Count = 4;
        for (int i = 0; i < Count; ++i)
            call(scoped.postForm(OpPath, OpFields), scope, outcomes);
        if (dropped) {
            QVERIFY(server->waitForRequests(Count));
            server->closeConnections();
        }
        // The main thread is busy meanwhile (drawing, say): the network thread's reports of every failure are
        // queued before the first of them is handled.
        QThread::msleep(300);

        QTRY_COMPARE(outcomes->size(), Count);
        QCOMPARE(outcomes->count(QStringLiteral("failed")), 1);
        QCOMPARE(outcomes->count(QStringLiteral("cancelled")), Count - 1);
        QCoreApplication::processEvents(); // anything Qt still had queued for the replies arrives
        const QStringList twice = warnings.recorded().filter(QStringLiteral("must only be called once"));
        QVERIFY2(twice.isEmpty(), qPrintable(twice.join(u'\n')));
    }

    void callUnderACancelledScopeSendsNothing()
    {
        giveToken();
        server->setHandler([](const RecordedRequest &) { return Reply::json("{}"); });
        const RequestScope scope;
        scope.cancel();
        const ScopedClient scoped(client.get(), scope);
        for (const QString &op : AllOperations) {
            QCoro::Task<> call = operation<const ScopedClient>(op)(scoped);
            const auto error = runTaskError<APIError>(std::move(call), 2000);
            QVERIFY2(error && error->isCancelled(), qPrintable(op));
        }
        QCOMPARE(requestsBeforeProbe(), 0);
    }

    void cancellingDuringTheTokenLookupSendsNoWrite()
    {
        // No token cookie: the write first reads a page for it, and the page hangs.
        server->setHandler([](const RecordedRequest &) { return Reply::hang(); });
        const RequestScope scope;
        QCoro::Task<QByteArray> call = ScopedClient(client.get(), scope).postJSON(OpPath, OpBody);
        QVERIFY(server->waitForRequests(1));
        QCOMPARE(server->lastRequest().method, QByteArray("GET"));
        QTimer::singleShot(0, [scope] { scope.cancel(); });
        const auto error = runTaskError<APIError>(std::move(call), 2000);
        QVERIFY(error && error->isCancelled());
        QCOMPARE(requestsBeforeProbe(), 1); // neither the next page nor the write
    }

    void cancellingOneScopeLeavesTheOthers()
    {
        server->setHandler([](const RecordedRequest &r) {
            return r.path() == "/slow" ? Reply::text("slow").after(150) : Reply::hang();
        });
        const RequestScope cancelled;
        const RequestScope kept;
        QCoro::Task<QString> hung = ScopedClient(client.get(), cancelled).getText(QStringLiteral("/hang"));
        QCoro::Task<QString> slow = ScopedClient(client.get(), kept).getText(QStringLiteral("/slow"));
        // The client's own call: belongs to no scope.
        QCoro::Task<QString> free = client->getText(QStringLiteral("/slow"));
        QVERIFY(server->waitForRequests(3));
        cancelled.cancel();
        QVERIFY(runTaskError<APIError>(std::move(hung), 2000)->isCancelled());
        QCOMPARE(runTask(std::move(slow)), QStringLiteral("slow"));
        QCOMPARE(runTask(std::move(free)), QStringLiteral("slow"));
        QVERIFY(!kept.isCancelled());
    }

    // A child scope ends with its parent, and a child of an ended scope sends nothing; ending a child leaves
    // its parent alone.
    void childScopeEndsWithItsParent()
    {
        server->setHandler([](const RecordedRequest &r) {
            return r.path() == "/slow" ? Reply::text("slow").after(150) : Reply::hang();
        });
        const RequestScope parent;
        const ScopedClient inParent(client.get(), parent);
        const ScopedClient inChild(client.get(), parent.child());
        QCoro::Task<QString> slow = inParent.getText(QStringLiteral("/slow"));
        QCoro::Task<QString> hung = inChild.getText(QStringLiteral("/hang"));
        QVERIFY(server->waitForRequests(2));
        inChild.scope().cancel();
        QVERIFY(runTaskError<APIError>(std::move(hung), 2000)->isCancelled());
        QCOMPARE(runTask(std::move(slow)), QStringLiteral("slow"));
        QVERIFY(!parent.isCancelled());

        const ScopedClient second(client.get(), parent.child());
        QCoro::Task<QString> hungToo = second.getText(QStringLiteral("/hang"));
        QVERIFY(server->waitForRequests(3));
        parent.cancel();
        QVERIFY(runTaskError<APIError>(std::move(hungToo), 2000)->isCancelled());

        const ScopedClient late(client.get(), parent.child());
        QVERIFY(runTaskError<APIError>(late.getText(QStringLiteral("/slow")), 2000)->isCancelled());
        QCOMPARE(server->requestCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TestAPIClientTransfers)
#include "tst_apiclient_transfers.moc"
