/*
 * Checks what the client puts on the wire and how it turns each reply into a value or an APIError,
 * over TLS connections to a server in the test. The usual path is to queue replies or set a
 * handler, run the client's coroutine to its end with runTask() or runTaskError(), and then
 * compare the recorded requests. Writes that carry a CSRF token look one up when none is known, so
 * tests that count requests call giveToken() first. Rows of the data functions state the rule
 * being kept, and the function of the same name applies it to each of them.
 */
#include "ApiClientFixture.h"

/// The request pipeline, the reads and the writes against the scripted TLS server.
class TestAPIClient : public ApiClientFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so request counts start at zero and no
    // token or open connection carries over.
    void init() { makeServerAndClient(); }
    void cleanup() { dropServerAndClient(); }

    // ---- requests as sent

    void headersOfEachOperation_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QStringList>("headers"); // "name: value" of every header the operation sends

        // What every request carries.
        const QStringList every{QStringLiteral("User-Agent: <ua>"),
                                QStringLiteral("Accept-Language: zh-CN,zh-Hans;q=0.9")};
        // The parts in angle brackets are known only at run time: the test fills in the server's
        // origin, the agent text and the boundary that was really sent.
        const QString o = QStringLiteral("Origin: <origin>");
        const QString r = QStringLiteral("Referer: <origin>/admin/op");
        const QString xrw = QStringLiteral("X-Requested-With: XMLHttpRequest");
        const QString tok = QStringLiteral("X-CSRF-Token: tok");
        const QString json = QStringLiteral("Content-Type: application/json");
        const QString jsonLength = QStringLiteral("Content-Length: 7"); // {"a":1}
        // No Cache-Control or Pragma on a read, no Content-Length on a deletion: neither has a body.
        // clang-format off
        QTest::newRow("getText") << "getText" << QByteArray("GET") << every;
        QTest::newRow("getData") << "getData" << QByteArray("GET") << every;
        QTest::newRow("postJSON") << "postJSON" << QByteArray("POST") << every + QStringList{json, jsonLength, xrw, o, tok};
        QTest::newRow("putJSON") << "putJSON" << QByteArray("PUT") << every + QStringList{json, jsonLength, xrw, o, tok};
        QTest::newRow("patchJSON") << "patchJSON" << QByteArray("PATCH") << every + QStringList{json, jsonLength, xrw, o, tok};
        // Form posts carry Origin and Referer but neither the X-Requested-With nor the token
        // header of the JSON writes.
        QTest::newRow("postForm") << "postForm" << QByteArray("POST")
                                  << every + QStringList{QStringLiteral("Content-Type: application/x-www-form-urlencoded; charset=UTF-8"),
                                                         QStringLiteral("Content-Length: 3"), o, r};
        QTest::newRow("postMultipart") << "postMultipart" << QByteArray("POST")
                                       << every + QStringList{QStringLiteral("Content-Type: multipart/form-data; boundary=<boundary>"),
                                                              QStringLiteral("Content-Length: 161"), o, r};
        QTest::newRow("delete") << "delete" << QByteArray("DELETE") << every + QStringList{xrw, tok};
        // clang-format on
    }

    void headersOfEachOperation()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, method);
        QFETCH(QStringList, headers);
        // Without a token the write would look one up first, and the count of one request below
        // would not hold.
        giveToken();
        server->setHandler([](const RecordedRequest &) { return Reply::json("{}"); });
        runTask(operation(op)(*client));
        QCOMPARE(server->requestCount(), 1);
        const RecordedRequest request = server->lastRequest();
        QCOMPARE(request.method, method);

        // Only what the transport adds is left aside; every other header must be exactly the operation's.
        const QSet<QByteArray> transport = {"host", "connection", "accept-encoding", "cookie"};
        QStringList sent;
        for (const auto &[name, value] : request.headers) {
            // Header names do not depend on case, so the name is lowered for the lookup in the
            // lower-case set but compared as it was sent.
            if (!transport.contains(name.toLower()))
                sent.append(QString::fromUtf8(name + ": " + value));
        }
        // The boundary differs from request to request, so it is read back from the header. It
        // stays empty for the other operations, whose expected lines have no place for it.
        QString boundary;
        const QByteArray contentType = request.header("Content-Type");
        if (contentType.startsWith("multipart/form-data; boundary="))
            boundary = QString::fromLatin1(contentType.mid(int(qstrlen("multipart/form-data; boundary="))));
        // The agent text writes the system version with underscores: 17.4 becomes 17_4.
        QString os = QSysInfo::productVersion();
        os.replace(u'.', u'_');
        const QString ua = QStringLiteral("VantrelAdmin/1.0 (iOS %1; Native)").arg(os);
        QStringList expected;
        // Taken by value on purpose, as replace() changes the string in place.
        for (QString h : std::as_const(headers)) {
            expected.append(h.replace(QLatin1String("<origin>"), origin())
                                .replace(QLatin1String("<boundary>"), boundary)
                                .replace(QLatin1String("<ua>"), ua));
        }
        // The order of headers is not part of the check. Sorted lists, unlike sets, still show a
        // header that was sent twice.
        sent.sort();
        expected.sort();
        QCOMPARE(sent, expected);
    }

    void userAgentTakesTheConfiguredProduct()
    {
        // A second client on the same server, since the product name is given through the settings
        // the client is made with.
        Settings settings = testSettings(*server);
        settings.uaProduct = QStringLiteral("Other/2.5");
        APIClient other(settings);
        server->enqueue(Reply::text("ok"));
        runTask(other.getText(QStringLiteral("/x")));
        // The system version in the middle is left out here; headersOfEachOperation() compares the
        // whole text.
        QVERIFY(server->lastRequest().header("User-Agent").startsWith("Other/2.5 (iOS "));
        QVERIFY(server->lastRequest().header("User-Agent").endsWith("; Native)"));
    }

    void requestTarget_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<APIClient::Query>("query");
        QTest::addColumn<QByteArray>("target");

        // clang-format off
        QTest::newRow("plain path") << "/admin/card/list" << APIClient::Query{} << QByteArray("/admin/card/list");
        QTest::newRow("empty query map is no query") << "/admin/card/list" << APIClient::Query{} << QByteArray("/admin/card/list");
        // A path that brings its own query goes out unchanged: the ? must not be encoded as part
        // of the path.
        QTest::newRow("own query used as written")
            << "/admin/software/delete?pks=7" << APIClient::Query{} << QByteArray("/admin/software/delete?pks=7");
        // Encoding this again would turn %2F into %252F, and decoding it would put bare slashes in
        // the value.
        QTest::newRow("own encoded query kept")
            << "/admin/x?next=%2Fadmin%2F&a=1" << APIClient::Query{} << QByteArray("/admin/x?next=%2Fadmin%2F&a=1");
        // Each character with a meaning in a query is escaped: + becomes %2B, the blank %20, & %26
        // and = %3D. 中 becomes its three UTF-8 bytes. A bare + could be read as a blank by a
        // server that decodes forms.
        QTest::newRow("query values encoded, plus included")
            << "/admin/api/search" << APIClient::Query{{QStringLiteral("q"), QStringLiteral("a+b c&d=中")}}
            << QByteArray("/admin/api/search?q=a%2Bb%20c%26d%3D%E4%B8%AD");
        QTest::newRow("several pairs")
            << "/admin/ban_center/incidents" << APIClient::Query{{QStringLiteral("page"), QStringLiteral("2")}, {QStringLiteral("size"), QStringLiteral("20")}}
            << QByteArray("/admin/ban_center/incidents?page=2&size=20");
        // In a path without a query the # is data, so it is sent as %23; left bare it would start
        // a fragment, which is not sent. The slashes stay as separators.
        QTest::newRow("path characters encoded") << "/a b/中#x" << APIClient::Query{} << QByteArray("/a%20b/%E4%B8%AD%23x");
        // clang-format on
    }

    void requestTarget()
    {
        QFETCH(QString, path);
        QFETCH(APIClient::Query, query);
        QFETCH(QByteArray, target);
        server->enqueue(Reply::text("ok"));
        runTask(client->getText(path, query));
        QCOMPARE(server->lastRequest().target, target);
    }

    void addressThatIsNotTheBackEndSendsNothing_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("path");
        // One text read, one JSON write and one deletion, so that each of these kinds of request
        // is seen to check its address.
        for (const QString &op : {QStringLiteral("getText"), QStringLiteral("postJSON"), QStringLiteral("delete")}) {
            // %zz is not an escape, as z is no hexadecimal digit.
            QTest::addRow("%s bad percent escape", qPrintable(op)) << op << "/admin/x?a=%zz";
            QTest::addRow("%s blank in query", qPrintable(op)) << op << "/admin/x?a=1 2";
            // Put straight after the origin, the @ turns the real host and port into user
            // information and makes the name behind it the host.
            QTest::addRow("%s other host", qPrintable(op)) << op << "@evil.example/?a=1";
        }
    }

    void addressThatIsNotTheBackEndSendsNothing()
    {
        QFETCH(QString, op);
        QFETCH(QString, path);
        // No token either: the address fails before the token lookup could read a page.
        const auto run = [&]() -> QCoro::Task<> {
            // The three calls return different task types, and this wraps them in one that has no
            // value. The coroutine reads its captures through the lambda object, so that object
            // must outlive the task.
            if (op == QLatin1String("getText"))
                co_await client->getText(path);
            else if (op == QLatin1String("postJSON"))
                co_await client->postJSON(path, {});
            else
                co_await client->deleteRequest(path);
        };
        const auto error = runTaskError<APIError>(run());
        QVERIFY(error);
        QCOMPARE(error->kind(), APIError::Kind::Server);
        // The text shows the address as it was put together, origin and path, with nothing
        // encoded.
        QCOMPARE(error->errorDescription(), QStringLiteral("无效的请求地址：") + origin() + path);
        QCOMPARE(requestsBeforeProbe(), 0);
    }

    // Opened ahead or by the read itself, a connection to a server it does not trust carries nothing.
    void untrustedCertificateIsRefused_data()
    {
        QTest::addColumn<bool>("preconnected");
        // clang-format off
        QTest::newRow("by the read") << false;
        QTest::newRow("ahead") << true;
        // clang-format on
    }

    void untrustedCertificateIsRefused()
    {
        QFETCH(bool, preconnected);
        Settings settings = testSettings(*server);
        // Takes away the authority that makes the test server's certificate acceptable; the rest
        // of the settings stay as for the normal client.
        settings.extraCaFile.clear();
        APIClient stranger(settings);
        if (preconnected) {
            stranger.preconnect();
            // The read should start only after the early connection has reached the server, or
            // this row would test the same as the other one.
            QTRY_COMPARE(server->connectionCount(), 1);
        }
        server->setHandler([](const RecordedRequest &) { return Reply::text("should not arrive"); });
        const auto error = runTaskError<APIError>(stranger.getText(QStringLiteral("/x")));
        QVERIFY(error);
        // The handshake fails before any HTTP is exchanged, so the error has no status and the
        // server records no request.
        QCOMPARE(error->kind(), APIError::Kind::Transport);
        QCOMPARE(server->requestCount(), 0);
    }

    void configurationPreparedAheadServesOnlyItsOwnAuthorities()
    {
        // Once per process, and only here: prepared ahead for this server's authority.
        APIClient::prepareTls(server->caFile());
        server->setHandler([](const RecordedRequest &) { return Reply::text("ok"); });
        // The normal client names the same authority in its settings and must go on working after
        // the preparation.
        QCOMPARE(runTask(client->getText(QStringLiteral("/x"))), QStringLiteral("ok"));

        Settings settings = testSettings(*server);
        settings.extraCaFile.clear();
        // This client does not name the authority, so it must be refused although the process has
        // a configuration prepared with it.
        APIClient stranger(settings);
        const auto error = runTaskError<APIError>(stranger.getText(QStringLiteral("/y")));
        QVERIFY(error);
        QCOMPARE(error->kind(), APIError::Kind::Transport);
        // Still the one request of the first client.
        QCOMPARE(server->requestCount(), 1);
    }

    void preconnectedConnectionCarriesTheNextRead()
    {
        // Once it is open and idle; a read sent while it still connects may open another.
        QSignalSpy opened(client->network(), &QNetworkAccessManager::finished);
        // The spy has to exist before this call, because the manager's finished signal is what
        // tells that the early connection is done.
        client->preconnect();
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(server->connectionCount(), 1);
        // Connecting ahead opens the line but sends no HTTP request over it.
        QCOMPARE(server->requestCount(), 0);
        server->setHandler([](const RecordedRequest &) { return Reply::text("ok"); });
        QCOMPARE(runTask(client->getText(QStringLiteral("/x"))), QStringLiteral("ok"));
        QCOMPARE(server->connectionCount(), 1);
        // Together with the unchanged connection count this shows that the read used the
        // connection opened ahead.
        QCOMPARE(server->lastRequest().connection, 1);
    }

    void concurrentReadsAreInFlightTogether()
    {
        // Nothing is answered before both have arrived: a client that sent one read after the other never sends
        // the second (and after a time-out it would send the first again).
        server->setHandler([](const RecordedRequest &r) { return Reply::text(r.path()).untilReleased(); });
        // A QCoro task starts running when it is called, not when it is awaited, so both reads are
        // on their way before anything waits for them.
        auto first = client->getText(QStringLiteral("/one"));
        auto second = client->getText(QStringLiteral("/two"));
        QVERIFY(server->waitForRequests(2, 20000));
        QStringList targets;
        for (const RecordedRequest &r : server->requests())
            targets.append(QString::fromUtf8(r.target));
        // The two reads may arrive in either order.
        targets.sort();
        QCOMPARE(targets, (QStringList{QStringLiteral("/one"), QStringLiteral("/two")}));
        server->releaseHeld();
        // Tasks can be moved but not copied. Each reply holds the path it answers, so results
        // handed to the wrong caller would show.
        QCOMPARE(runTask(std::move(first)), QStringLiteral("/one"));
        QCOMPARE(runTask(std::move(second)), QStringLiteral("/two"));
    }

    // ---- lost sign-in and redirects

    void lostSignIn_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location"); // "" for none
        QTest::addColumn<bool>("lost");

        // The rule behind the rows: a 401, or a redirect whose Location contains "login" in lower
        // case, means that the sign-in is lost. A Location on a 200 does not count, and a form
        // posted without the check gets neither.
        const QByteArray login = "/admin/login?next=%2Fadmin%2F";
        for (const QString &op : AllOperations)
            QTest::addRow("%s 302 to sign-in", qPrintable(op)) << op << 302 << login << true;
        for (const QString &op : AllOperations)
            QTest::addRow("%s 401", qPrintable(op)) << op << 401 << QByteArray() << true;
        // clang-format off
        QTest::newRow("absolute sign-in URL") << "getData" << 303 << QByteArray("https://other.example/login") << true;
        QTest::newRow("307 to sign-in") << "postJSON" << 307 << QByteArray("/login") << true;
        QTest::newRow("check is case-sensitive") << "getData" << 302 << QByteArray("/Admin/Login") << false;
        QTest::newRow("302 elsewhere") << "getData" << 302 << QByteArray("/admin/") << false;
        QTest::newRow("3xx without Location") << "getData" << 302 << QByteArray() << false;
        QTest::newRow("200 naming login") << "getText" << 200 << QByteArray("/admin/login") << false;
        QTest::newRow("form without the check") << "postFormNoAuth" << 302 << login << false;
        QTest::newRow("form without the check, 401") << "postFormNoAuth" << 401 << QByteArray() << false;
        // clang-format on
    }

    void lostSignIn()
    {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        QFETCH(bool, lost);
        giveToken();
        Reply reply = Reply::json(R"({"msg":"fine"})", status);
        if (!location.isEmpty())
            reply.withHeader("Location", location);
        server->enqueue(reply);
        // If the client followed the redirect it would get this ordinary answer, and the request
        // count at the end would be 2.
        server->enqueue(Reply::text("the redirect was followed"));

        // Kept optional because the rows end in three ways: with a value, with the sign-in error,
        // or with another error such as a plain HTTP failure.
        std::optional<APIError> error;
        try {
            runTask(operation(op)(*client));
        } catch (const APIError &e) {
            error = e;
        }
        // No error at all and an error of another kind both give false here.
        QCOMPARE(error && error->isNotAuthenticated(), lost);
        if (lost)
            QCOMPARE(error->errorDescription(), QStringLiteral("登录已失效，请重新登录"));
        QCOMPARE(requestsBeforeProbe(), 1); // never followed
    }

    void redirectElsewhereReachesTheStatusTest()
    {
        server->enqueue(Reply::redirect("/admin/"));
        // A read has no use for a redirect, so a 302 that is not about the sign-in is an HTTP
        // failure like any other status outside success.
        const auto read = runTaskError<APIError>(client->getData(QStringLiteral("/admin/x")));
        QVERIFY(read);
        QCOMPARE(read->kind(), APIError::Kind::Http);
        QCOMPARE(read->status(), 302);

        server->enqueue(Reply::redirect("/admin/"));
        // A form post does not fail on the same reply: it hands back the status and the Location,
        // and the caller decides what they mean.
        const auto form = runTask(client->postForm(QStringLiteral("/admin/x"), {}));
        QCOMPARE(form.status, 302);
        QCOMPARE(form.location, std::optional<QString>(QStringLiteral("/admin/")));

        server->enqueue(Reply::redirect("/admin/login"));
        // The false switches off the check for a lost sign-in, so a redirect to the sign-in page
        // comes back as a normal result.
        const auto signIn = runTask(client->postForm(QStringLiteral("/admin/login"), {}, false));
        QCOMPARE(signIn.status, 302);
        QCOMPARE(signIn.location, std::optional<QString>(QStringLiteral("/admin/login")));

        // A 307 keeps the method and body; Qt gets ready to resend the body even though it will not follow.
        Reply temporary = Reply::redirect("/admin/next", 307);
        temporary.body = "moved";
        server->enqueue(temporary);
        const auto kept = runTask(
            client->postMultipart(QStringLiteral("/admin/x"), {{QStringLiteral("a"), QStringLiteral("b")}}));
        QCOMPARE(kept.status, 307);
        QCOMPARE(kept.location, std::optional<QString>(QStringLiteral("/admin/next")));
        QCOMPARE(kept.body, QStringLiteral("moved"));
        // Four calls and four requests: none of the redirects was followed.
        QCOMPARE(requestsBeforeProbe(), 4);
    }

    // ---- reads

    void failedReadMessages_data()
    {
        QTest::addColumn<bool>("asText");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");

        // clang-format off
        QTest::newRow("404 under /admin/") << false << "/admin/x" << 404 << QByteArray(R"({"msg":"gone"})")
                                          << QStringLiteral("接口不存在：/admin/x\n服务端可能还没更新到最新版本");
        // The text about a missing interface is used only under /admin/; elsewhere the message in
        // the body is shown, or the status when the body is empty.
        QTest::newRow("404 elsewhere") << false << "/api/x" << 404 << QByteArray(R"({"msg":"gone"})") << QStringLiteral("gone");
        QTest::newRow("404 elsewhere, empty body") << false << "/api/x" << 404 << QByteArray() << QStringLiteral("请求失败 (HTTP 404)");
        // A data read takes the heading out of an error page, while the text read in the next row
        // shows the same page as it came.
        QTest::newRow("500 page, data read") << false << "/admin/x" << 500
                                            << QByteArray("<html><h1>服务器错误</h1><p>稍后再试</p></html>") << QStringLiteral("服务器错误");
        QTest::newRow("500 page, text read") << true << "/admin/x" << 500
                                            << QByteArray("<html><h1>服务器错误</h1><p>稍后再试</p></html>")
                                            << QStringLiteral("<html><h1>服务器错误</h1><p>稍后再试</p></html>");
        QTest::newRow("500 empty, text read") << true << "/admin/x" << 500 << QByteArray() << QStringLiteral("请求失败 (HTTP 500)");
        // A text read does not use the missing-interface text even under /admin/; what the server
        // wrote is kept.
        QTest::newRow("404 text read keeps the body") << true << "/admin/x" << 404 << QByteArray("nope") << QStringLiteral("nope");
        // These two bytes cannot start a UTF-8 character, so the body gives no text and the
        // message falls back to the status, as for an empty body.
        QTest::newRow("not UTF-8, text read") << true << "/admin/x" << 500 << QByteArray("\xff\xfe") << QStringLiteral("请求失败 (HTTP 500)");
        // clang-format on
    }

    void failedReadMessages()
    {
        QFETCH(bool, asText);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        server->enqueue(Reply::html(body, status));
        const auto error = asText ? runTaskError<APIError>(client->getText(path))
                                  : runTaskError<APIError>(client->getData(path));
        QVERIFY(error);
        QCOMPARE(error->kind(), APIError::Kind::Http);
        QCOMPARE(error->status(), status);
        QCOMPARE(error->errorDescription(), text);
    }

    void readsHandBackTheBody()
    {
        // The length is given because the first byte is zero; without it the array would be empty.
        const QByteArray bytes("\x00\x01\xff", 3);
        server->enqueue(Reply::text(bytes));
        QCOMPARE(runTask(client->getData(QStringLiteral("/bin"))), bytes);
        server->enqueue(Reply::text("\xe4\xb8\xad\xe6\x96\x87"));
        QCOMPARE(runTask(client->getText(QStringLiteral("/t"))), QStringLiteral("中文"));
        server->enqueue(Reply::text("ab\xe4\xb8")); // cut in the middle of a character
        // One bad sequence empties the whole text and raises no error: the result is not "ab".
        QCOMPARE(runTask(client->getText(QStringLiteral("/t"))), QString());
    }

    void getJSON_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name");  // on success
        QTest::addColumn<QString>("error"); // else the error's text

        // One text for every body that does not begin like an object or a list, whatever it really
        // contains.
        const QString page = QStringLiteral("/admin/rec 返回的是网页而不是数据，服务端可能还没更新");
        // clang-format off
        QTest::newRow("object") << QByteArray(R"({"name":"a"})") << "a" << QString();
        // Blanks, line breaks and tabs before the brace are passed over when the first character
        // is tested.
        QTest::newRow("blanks before the brace") << QByteArray(" \r\n\t{\"name\":\"b\"}") << "b" << QString();
        QTest::newRow("page") << QByteArray("<!doctype html><p>hi</p>") << QString() << page;
        // This and the next two rows are valid JSON but have no brace or bracket at the start, so
        // they are treated like a page.
        QTest::newRow("bare true") << QByteArray("true") << QString() << page;
        QTest::newRow("bare number") << QByteArray("42") << QString() << page;
        QTest::newRow("bare string") << QByteArray(R"("x")") << QString() << page;
        QTest::newRow("empty") << QByteArray() << QString() << page;
        // The body is fine as JSON, so the failure comes from the record itself and names the
        // missing key.
        QTest::newRow("record does not decode") << QByteArray(R"({"title":"a"})") << QString() << QStringLiteral("数据解析失败：缺少 name");
        // clang-format on
    }

    void getJSON()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        QFETCH(QString, error);
        server->enqueue(Reply::json(body));
        try {
            const Named record = runTask(client->getJSON<Named>(QStringLiteral("/admin/rec")));
            // Reached when the call did not throw. A row that expects an error must therefore fail
            // here, before the names are compared.
            QVERIFY2(error.isEmpty(), "expected a failure");
            QCOMPARE(record.name, name);
        } catch (const APIError &e) {
            QCOMPARE(e.errorDescription(), error);
        }
    }

    void brokenJSONIsADecodingError()
    {
        // The brace gets it past the page test, so the failure comes from parsing. Only the start
        // of the text is compared, as the rest depends on the parser.
        server->enqueue(Reply::json("{\"name\": "));
        const auto error = runTaskError<APIError>(client->getJSON<Named>(QStringLiteral("/admin/rec")));
        QVERIFY(error);
        QCOMPARE(error->kind(), APIError::Kind::Decoding);
        QVERIFY(error->errorDescription().startsWith(QStringLiteral("数据解析失败：")));
    }

    void getJSONArray_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("error");

        // clang-format off
        QTest::newRow("bare list") << QByteArray(R"([{"name":"a"},{"name":"b"}])") << QStringList{"a", "b"} << QString();
        QTest::newRow("under data") << QByteArray(R"({"data":[{"name":"d"}]})") << QStringList{"d"} << QString();
        QTest::newRow("items not a list, rows used") << QByteArray(R"({"items":"x","rows":[{"name":"r"}]})") << QStringList{"r"} << QString();
        // A key is passed over not just when it holds no list but also when its elements do not
        // decode: items lacks "name", so list is used.
        QTest::newRow("items does not decode, list used")
            << QByteArray(R"({"items":[{"x":1}],"list":[{"name":"l"}]})") << QStringList{"l"} << QString();
        // The place of the key in the body does not matter: items comes second here and still wins
        // over data.
        QTest::newRow("items before data") << QByteArray(R"({"data":[{"name":"d"}],"items":[{"name":"i"}]})") << QStringList{"i"} << QString();
        QTest::newRow("empty list") << QByteArray("[]") << QStringList{} << QString();
        QTest::newRow("data null: the whole body's failure")
            << QByteArray(R"({"data":null})") << QStringList{} << QStringLiteral("数据解析失败：应为数组，实际为对象");
        QTest::newRow("data a number") << QByteArray(R"({"data":3})") << QStringList{} << QStringLiteral("数据解析失败：应为数组，实际为对象");
        // The elements under data lack "name", but the error reported is that of the first try,
        // where the whole body was an object and not a list.
        QTest::newRow("nested list fails too: still the first failure")
            << QByteArray(R"({"data":[{"x":1}]})") << QStringList{} << QStringLiteral("数据解析失败：应为数组，实际为对象");
        // Here the body is a list, so the first failure is that of its element and the missing key
        // is named.
        QTest::newRow("elements do not decode") << QByteArray(R"([{"x":1}])") << QStringList{} << QStringLiteral("数据解析失败：缺少 name");
        QTest::newRow("page") << QByteArray("<html></html>") << QStringList{}
                              << QStringLiteral("/admin/list 返回的是网页而不是数据，服务端可能还没更新");
        // clang-format on
    }

    void getJSONArray()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, names);
        QFETCH(QString, error);
        server->enqueue(Reply::json(body));
        try {
            const QList<Named> list = runTask(client->getJSONArray<Named>(QStringLiteral("/admin/list")));
            QVERIFY2(error.isEmpty(), "expected a failure");
            // The :: is needed because the local variable names hides the helper function of the
            // same name.
            QCOMPARE(::names(list), names);
        } catch (const APIError &e) {
            QCOMPARE(e.errorDescription(), error);
        }
    }

    void getJSONDictionaryArray_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Valid JSON without a usable list gives an empty result and not an error; failure is left
        // for bodies that are not JSON at all.
        QTest::addColumn<int>("count"); // -1: fails
        // clang-format off
        QTest::newRow("list of objects") << QByteArray(R"([{"a":1},{"b":2}])") << 2;
        QTest::newRow("empty list") << QByteArray("[]") << 0;
        QTest::newRow("object without a list") << QByteArray(R"({"total":0})") << 0;
        QTest::newRow("list of numbers") << QByteArray("[1, 2]") << 0;
        // One element that is not an object rules out the whole list: the result has 0 entries,
        // not 1.
        QTest::newRow("list with one non-object") << QByteArray(R"([{"a":1}, 2])") << 0;
        QTest::newRow("under rows") << QByteArray(R"({"rows":[{"a":1}]})") << 1;
        // The list of numbers under items is not usable, so the search goes on to data and finds
        // two objects.
        QTest::newRow("items of numbers passed over") << QByteArray(R"({"items":[1],"data":[{"a":1},{"a":2}]})") << 2;
        QTest::newRow("page") << QByteArray("<html></html>") << -1;
        QTest::newRow("broken JSON") << QByteArray("{bad") << -1;
        QTest::newRow("not UTF-8") << QByteArray("[\xff]") << -1;
        // clang-format on
    }

    void getJSONDictionaryArray()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        server->enqueue(Reply::json(body));
        try {
            const QList<QJsonObject> list = runTask(client->getJSONDictionaryArray(QStringLiteral("/admin/ops")));
            QCOMPARE(list.size(), count);
        } catch (const APIError &e) {
            // A throw is right only in the rows marked -1. A page, broken JSON and bad UTF-8 share
            // one text, unlike in getJSON(), which has a text of its own for pages.
            QCOMPARE(count, -1);
            QCOMPARE(e.errorDescription(), QStringLiteral("数据解析失败：响应非 JSON 数组"));
        }
    }

    // ---- writes

    void jsonWriteSendsCompactBody()
    {
        giveToken();
        server->enqueue(Reply::json(R"({"data":{"affected_count":2}})"));
        const QJsonObject body{{QStringLiteral("action"), QStringLiteral("activate")},
                               {QStringLiteral("keys"), QJsonArray{QStringLiteral("K1"), QStringLiteral("卡2")}}};
        const QByteArray reply = runTask(client->postJSON(QStringLiteral("/admin/card/command"), body));
        // The reply's bytes are handed back as they came; decoding is up to the caller.
        QCOMPARE(reply, QByteArray(R"({"data":{"affected_count":2}})"));
        const QByteArray sent = server->lastRequest().body;
        // The values in the body contain no blanks or line breaks, so any found here would come
        // from the way the JSON was written.
        QVERIFY(!sent.contains(' ') && !sent.contains('\n'));
        // Compared as objects, so the order of the keys in the sent text does not matter.
        QCOMPARE(QJsonDocument::fromJson(sent).object(), body);
    }

    void writeFailureTexts_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("json 404 under /admin/") << "postJSON" << 404 << QByteArray()
                                               << QStringLiteral("接口不存在：/admin/op\n服务端可能还没更新到最新版本");
        QTest::newRow("json 400 message") << "patchJSON" << 400 << QByteArray(R"({"error":"bad"})") << QStringLiteral("bad");
        // A deletion has its own fallback for an empty body, without the status number that a read
        // would show.
        QTest::newRow("delete 400 empty") << "delete" << 400 << QByteArray() << QStringLiteral("删除失败");
        QTest::newRow("delete 400 text") << "delete" << 400 << QByteArray("仍在使用") << QStringLiteral("仍在使用");
        // Deletions show the body as it is: the JSON is not searched for a message, and the 404
        // gets no text about a missing interface.
        QTest::newRow("delete 404 keeps the body") << "delete" << 404 << QByteArray(R"({"msg":"x"})") << QStringLiteral(R"({"msg":"x"})");
        // clang-format on
    }

    void writeFailureTexts()
    {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        giveToken();
        server->enqueue(Reply::json(body, status));
        const auto error = runTaskError<APIError>(operation(op)(*client));
        QVERIFY(error);
        QCOMPARE(error->kind(), APIError::Kind::Http);
        QCOMPARE(error->status(), status);
        QCOMPARE(error->errorDescription(), text);
    }

    void deleteHandsBackTheText()
    {
        giveToken();
        server->enqueue(Reply::text("已删除"));
        QCOMPARE(runTask(client->deleteRequest(QStringLiteral("/api/desktop/sub-accounts/7"))),
                 QStringLiteral("已删除"));
        // A deletion sends no body, which is why its row in headersOfEachOperation_data() has no
        // Content-Type or Content-Length.
        QCOMPARE(server->lastRequest().body, QByteArray());
    }

    void forbiddenWriteDropsTheTokenButDeletionKeepsIt_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("nextToken");
        // clang-format off
        QTest::newRow("JSON write: looked up again") << "postJSON" << QByteArray("t2");
        QTest::newRow("deletion: kept") << "delete" << QByteArray("t1");
        // clang-format on
    }

    void forbiddenWriteDropsTheTokenButDeletionKeepsIt()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, nextToken);
        giveToken(QStringLiteral("t1"));
        // The 403 also brings a new token cookie: only a dropped token makes the next write see it.
        server->enqueue(Reply::json(R"({"msg":"CSRF"})", 403).withCookie("csrf_token=t2; Path=/; Secure"));
        // For the second write, which is run after the first has failed and shows which token the
        // client holds by then.
        server->enqueue(Reply::json("{}"));
        const auto error = runTaskError<APIError>(operation(op)(*client));
        QVERIFY(error);
        QCOMPARE(error->status(), 403);
        // The refused write itself still went out with the old token.
        QCOMPARE(server->lastRequest().header("X-CSRF-Token"), QByteArray("t1"));
        // The JSON write has dropped t1 and picks up t2 from the cookie. The deletion has kept t1
        // and sends it again, although the cookie now says t2.
        runTask(operation(op)(*client));
        QCOMPARE(server->lastRequest().header("X-CSRF-Token"), nextToken);
    }

    void formPostHandsBackEveryStatus()
    {
        // An error shown inside a page with status 200 is no failure to the client: the caller has
        // to look for it in the body.
        server->enqueue(Reply::html("<div class=\"alert\">卡密已存在</div>", 200));
        const auto ok = runTask(client->postForm(
            QStringLiteral("/admin/card/batch_create"),
            {{QStringLiteral("a"), QStringLiteral("x y")}, {QStringLiteral("b"), QStringLiteral("中文&")}}));
        QCOMPARE(ok.status, 200);
        QCOMPARE(ok.location, std::nullopt);
        QCOMPARE(ok.body, QStringLiteral("<div class=\"alert\">卡密已存在</div>"));
        // The blank becomes %20 and not +, and & inside a value becomes %26 so that it does not
        // end the field. The Chinese characters go out as plain UTF-8 bytes, unlike in the query
        // of a read.
        QCOMPARE(server->lastRequest().body, QByteArray("a=x%20y&b=中文%26"));
        QCOMPARE(server->lastRequest().header("Referer"),
                 (origin() + QStringLiteral("/admin/card/batch_create")).toUtf8());

        server->enqueue(Reply::text("\xff bad", 500));
        // Even a 500 comes back as a result, with its status, and not as an error.
        const auto failed = runTask(client->postForm(QStringLiteral("/admin/card/batch_create"), {}));
        QCOMPARE(failed.status, 500);
        QCOMPARE(failed.body, QString()); // not UTF-8
        QCOMPARE(server->lastRequest().body, QByteArray());
    }

    void multipartBodyBytes_data()
    {
        QTest::addColumn<APIClient::Fields>("fields");
        QTest::addColumn<QList<MultipartFile>>("files");
        QTest::addColumn<QByteArray>("expected"); // with B for the boundary

        // clang-format off
        QTest::newRow("one field") << APIClient::Fields{{QStringLiteral("action"), QStringLiteral("preview")}} << QList<MultipartFile>{}
                                   << QByteArray("--B\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\npreview\r\n--B--\r\n");
        // With nothing to send the body is just the closing line.
        QTest::newRow("no fields") << APIClient::Fields{} << QList<MultipartFile>{} << QByteArray("--B--\r\n");
        // Quotes and line breaks in a value go out as they are, and the name keeps its UTF-8
        // bytes.
        QTest::newRow("text written as UTF-8, unescaped")
            << APIClient::Fields{{QStringLiteral("名称"), QStringLiteral("a&b \"c\"\r\nd")}} << QList<MultipartFile>{}
            << QByteArray("--B\r\nContent-Disposition: form-data; name=\"名称\"\r\n\r\na&b \"c\"\r\nd\r\n--B--\r\n");
        // Fields come before files. The file's length is given as 6 because its last byte is zero,
        // and the expected text adds that byte separately for the same reason: a string literal
        // would end there.
        QTest::newRow("field and file")
            << APIClient::Fields{{QStringLiteral("csrf_token"), QStringLiteral("t")}}
            << QList<MultipartFile>{{QStringLiteral("file"), QStringLiteral("keys.txt"), QStringLiteral("text/plain"), QByteArray("K1\nK2\x00", 6)}}
            << QByteArray("--B\r\nContent-Disposition: form-data; name=\"csrf_token\"\r\n\r\nt\r\n"
                          "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"keys.txt\"\r\nContent-Type: text/plain\r\n\r\n"
                          "K1\nK2") + QByteArray(1, '\0') + QByteArray("\r\n--B--\r\n");
        // clang-format on
    }

    void multipartBodyBytes()
    {
        QFETCH(APIClient::Fields, fields);
        QFETCH(QList<MultipartFile>, files);
        QFETCH(QByteArray, expected);
        server->enqueue(Reply::html("preview page"));
        const auto reply = runTask(client->postMultipart(QStringLiteral("/admin/card/import"), fields, files));
        QCOMPARE(reply.body, QStringLiteral("preview page"));
        const RecordedRequest request = server->lastRequest();
        const QByteArray prefix = "multipart/form-data; boundary=";
        QVERIFY(request.header("Content-Type").startsWith(prefix));
        const QByteArray boundary = request.header("Content-Type").mid(prefix.size());
        // Four hyphens, a fixed word and an upper-case UUID: 16 + 36 = 52 characters. A change in
        // this form also changes the Content-Length expected in headersOfEachOperation_data().
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^----VantrelAdmin[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                     .match(QString::fromLatin1(boundary))
                     .hasMatch(),
                 boundary.constData());
        // Each capital B in the expected text is replaced, so a new row must not use that letter
        // for anything but the boundary. The copy is needed since replace() works in place.
        QCOMPARE(request.body, QByteArray(expected).replace("B", boundary));
    }

    void multipartBoundaryIsNewEachTime()
    {
        server->setHandler([](const RecordedRequest &) { return Reply::html("ok"); });
        runTask(client->postMultipart(QStringLiteral("/admin/card/import"), {}));
        runTask(client->postMultipart(QStringLiteral("/admin/card/import"), {}));
        QCOMPARE(server->requestCount(), 2);
        // The header is fixed text apart from the boundary, so two different headers mean two
        // different boundaries. A reused one would make the bodies separable by a value already
        // seen.
        QVERIFY(server->requests().at(0).header("Content-Type") != server->requests().at(1).header("Content-Type"));
    }
};

// The client needs an event loop for its network work but no window, so an application object
// without a GUI is enough.
QTEST_GUILESS_MAIN(TestAPIClient)
#include "tst_apiclient.moc"
