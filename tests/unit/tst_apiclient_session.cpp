/*
 * Tests how APIClient finds its CSRF token and keeps its cookies, against a local TLS server that
 * gives scripted replies. A test first queues replies or installs a handler on the server, then
 * runs a client call to its end. It then compares the result with what was left behind: the
 * requests the server recorded, the cookies in the client's jar, or the number of
 * sessionCookiesChanged notifications. The script has to be in place before the call is run.
 * Server, client and signal spy are rebuilt around every test function and data row, so no token,
 * cookie or count carries over.
 */
#include "APIClient.h"
#include "CookieStore.h"
#include "Notifications.h"
#include "RunTask.h"
#include "TlsTestServer.h"

#include <QtTest>

#include <cmath>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The order is part of the expectation: handlers turn a request's target into its index here, and
// whole lists of recorded requests are compared with this sequence.
const QList<QByteArray> TokenPages = {"/admin/billing_center", "/admin/card/batch_create", "/admin/card/import",
                                      "/admin/card/list"};

/// One administration page as the token lookup may find it.
Reply page(const QString &kind, int index)
{
    // The number shows which page supplied the token: callers pass the position counted from 1, so
    // a lookup that skips the first page and succeeds on the second yields "tok2".
    const QByteArray token = "tok" + QByteArray::number(index);
    if (kind == QLatin1String("meta"))
        return Reply::html("<html><head><meta charset=\"utf-8\"><meta name=\"csrf-token\" content=\"" + token
                           + "\"></head></html>");
    // Same attributes as a usable tag but in the other order; the lookup rows expect it to be
    // passed over.
    if (kind == QLatin1String("reversed"))
        return Reply::html("<meta content=\"" + token + "\" name=\"csrf-token\">");
    if (kind == QLatin1String("capitals"))
        return Reply::html("<META NAME=\"CSRF-TOKEN\" CONTENT=\"" + token + "\">");
    // 5000 repeats of a 24-character opening make about 120 kB of tags that never close before the
    // usable one.
    if (kind == QLatin1String("hostile")) // runs a pattern would backtrack over, then the tag
        return Reply::html(QByteArray("<meta name=\"csrf-token\" ").repeated(5000)
                           + "><meta name=\"csrf-token\" content=\"" + token + "\">");
    // The tag is well formed but holds no token, so the lookup has to go on to the next page
    // instead of returning an empty string.
    if (kind == QLatin1String("emptyContent"))
        return Reply::html("<meta name=\"csrf-token\" content=\"\">");
    if (kind == QLatin1String("plain"))
        return Reply::html("<html><body>卡密列表</body></html>");
    if (kind == QLatin1String("500"))
        return Reply::html("<h1>错误</h1>", 500);
    if (kind == QLatin1String("404"))
        return Reply::empty(404);
    if (kind == QLatin1String("login"))
        return Reply::redirect("/admin/login?next=%2Fadmin%2Fbilling_center");
    if (kind == QLatin1String("401"))
        return Reply::empty(401);
    if (kind == QLatin1String("elsewhere"))
        return Reply::redirect("/admin/");
    // No answer comes, so a test using this kind should shorten the client's time-outs first, as
    // tokenLookup does.
    if (kind == QLatin1String("hang"))
        return Reply::hang();
    // Aborts the run, so a misspelt kind in a data row cannot pass for a page without a token. As
    // qFatal does not return, no reply is needed after it.
    qFatal("unknown page kind");
}

// Leaves GETs as bare targets so that page reads compare directly with TokenPages; other methods
// show up as, for example, "POST /admin/card/command".
QList<QByteArray> targets(const QList<RecordedRequest> &requests)
{
    QList<QByteArray> out;
    for (const RecordedRequest &r : requests)
        out.append(r.method == "GET" ? r.target : r.method + ' ' + r.target);
    return out;
}

} // namespace

/// The CSRF token lookup and the cookie session.
class TestAPIClientSession : public QObject
{
    Q_OBJECT

    std::unique_ptr<TlsTestServer> server;
    // Declared after the server so that it is destroyed before it, members going in reverse order
    // of declaration.
    std::unique_ptr<APIClient> client;
    // Notifications is a shared instance, but a new spy starts at zero, so counts are per test.
    std::unique_ptr<QSignalSpy> cookieChanges;

    /// Sends one read whose reply sets these cookies.
    void replyWithCookies(const QList<QByteArray> &setCookies, int status = 200)
    {
        // The request made here is recorded too: tests that count requests must include one for
        // each call of this helper.
        Reply reply = Reply::text("ok", status);
        for (const QByteArray &c : setCookies)
            reply.withCookie(c);
        server->enqueue(reply);
        // An error status makes getText throw, yet its cookies still count: one step below changes
        // a value on a 500 and expects a notification.
        try {
            runTask(client->getText(QStringLiteral("/admin/ping")));
        } catch (const APIError &) {
            // the status does not matter here
        }
    }

    // Gives the first cookie of that name, whatever its path. A missing one comes back as a
    // default cookie with empty name and value, so a comparison of the value fails then.
    QNetworkCookie jarCookie(const QByteArray &name) const
    {
        const QList<QNetworkCookie> all = client->cookieStore()->cookies();
        for (const QNetworkCookie &c : all) {
            if (c.name() == name)
                return c;
        }
        return QNetworkCookie(); // its default constructor is explicit
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and data row. The server comes first because
    // the client's settings are made from it; if it is not ready, QVERIFY2 returns before a client
    // exists and the test is not run.
    void init()
    {
        server = std::make_unique<TlsTestServer>();
        QVERIFY2(server->isReady(), qPrintable(server->errorText()));
        client = std::make_unique<APIClient>(testSettings(*server));
        cookieChanges = std::make_unique<QSignalSpy>(&Notifications::instance(), &Notifications::sessionCookiesChanged);
    }

    // Reverse of init: the client goes while the server it talks to still exists.
    void cleanup()
    {
        cookieChanges.reset();
        client.reset();
        server.reset();
    }

    // ---- CSRF token

    void tokenFromTheCookieIsCached()
    {
        replyWithCookies({"csrf_token=abc; Path=/; Secure"});
        QCOMPARE(runTask(client->csrfToken()), QStringLiteral("abc"));
        QCOMPARE(runTask(client->csrfToken()), QStringLiteral("abc"));
        // The one request is the read that set the cookie.
        QCOMPARE(server->requestCount(), 1); // no page read

        // A newer cookie is not seen while a token is cached; dropping the token makes it count.
        replyWithCookies({"csrf_token=def; Path=/; Secure"});
        QCOMPARE(runTask(client->csrfToken()), QStringLiteral("abc"));
        // Drops only the cached token; the jar still holds "def", so the next call finds it there
        // and the count stays at the two cookie-setting reads.
        client->invalidateCSRF();
        QCOMPARE(runTask(client->csrfToken()), QStringLiteral("def"));
        QCOMPARE(server->requestCount(), 2);
    }

    void tokenLookup_data()
    {
        QTest::addColumn<QString>("cookie");    // csrf_token cookie value set first, "-" for none
        QTest::addColumn<QStringList>("pages"); // what each page gives, in lookup order
        QTest::addColumn<QString>("outcome");   // the token, or the error's text
        QTest::addColumn<QList<QByteArray>>("read");

        const QList<QByteArray> &p = TokenPages;
        // clang-format off
        QTest::newRow("empty cookie: first page") << "" << QStringList{"meta"} << "tok1" << QList<QByteArray>{p[0]};
        // A cookie is present here, but its value is not accepted as a token, so the lookup falls
        // through to the pages just as for an empty one.
        QTest::newRow("cookie with a blank: first page") << "a b" << QStringList{"meta"} << "tok1" << QList<QByteArray>{p[0]};
        QTest::newRow("cookie not ASCII: the pages") << "令牌" << QStringList{"plain", "meta"} << "tok2" << QList<QByteArray>{p[0], p[1]};
        QTest::newRow("hostile page") << "-" << QStringList{"hostile"} << "tok1" << QList<QByteArray>{p[0]};
        QTest::newRow("500 passed over silently") << "-" << QStringList{"500", "meta"} << "tok2" << QList<QByteArray>{p[0], p[1]};
        QTest::newRow("content before name is no match; capitals are")
            << "-" << QStringList{"reversed", "capitals"} << "tok2" << QList<QByteArray>{p[0], p[1]};
        QTest::newRow("empty content passed over")
            << "-" << QStringList{"emptyContent", "plain", "meta"} << "tok3" << QList<QByteArray>{p[0], p[1], p[2]};
        QTest::newRow("redirect elsewhere passed over")
            << "-" << QStringList{"elsewhere", "404", "plain", "meta"} << "tok4" << p;
        // The first page appears twice because a hung read is sent once more before the lookup
        // moves on: two attempts there, then one on the second page.
        QTest::newRow("transfer failure passed over after the read's retry")
            << "-" << QStringList{"hang", "meta"} << "tok2" << QList<QByteArray>{p[0], p[0], p[1]};
        // The second page would have given "tok2"; the error text and the single read prove that
        // it was never asked.
        QTest::newRow("sign-in redirect stops the lookup")
            << "-" << QStringList{"login", "meta"} << "登录已失效，请重新登录" << QList<QByteArray>{p[0]};
        QTest::newRow("401 stops the lookup") << "-" << QStringList{"plain", "401", "meta"} << "登录已失效，请重新登录"
                                              << QList<QByteArray>{p[0], p[1]};
        // Four different misses use up the list, and the error is then the missing token, not the
        // lost sign-in.
        QTest::newRow("no page has it") << "-" << QStringList{"plain", "500", "404", "reversed"} << "无法获取 CSRF 令牌" << p;
        // clang-format on
    }

    void tokenLookup()
    {
        QFETCH(QString, cookie);
        QFETCH(QStringList, pages);
        QFETCH(QString, outcome);
        QFETCH(QList<QByteArray>, read);
        // Only the idle time-out is shortened, since both hung attempts must run into it; the cap
        // on the whole transfer stays at 45 s.
        if (pages.contains(QStringLiteral("hang")))
            client->setTimeouts(TestTimeOut, 45s);
        // "-" stands for no cookie because an empty value is a case of its own.
        if (cookie != QLatin1String("-"))
            client->restoreCookies({{QStringLiteral("csrf_token"), cookie, std::nullopt}});
        // With pages {"plain", "meta"}, the second target has index 1 and gets page("meta", 2),
        // hence "tok2". An unlisted target (index -1) or one past the row's pages gets a 500, and
        // shows up in the recorded requests.
        server->setHandler([pages](const RecordedRequest &r) {
            const int index = int(TokenPages.indexOf(r.target));
            return index >= 0 && index < pages.size() ? page(pages.at(index), index + 1)
                                                      : Reply::text("unexpected", 500);
        });
        QString result;
        try {
            result = runTask(client->csrfToken());
        } catch (const APIError &e) {
            // Token and error text share one column, so a row that should fail but returns a token
            // is caught by the same comparison.
            result = e.errorDescription();
        }
        QCOMPARE(result, outcome);
        QCOMPARE(targets(server->requests()), read);
    }

    void writeWithoutATokenSendsNothing_data()
    {
        QTest::addColumn<bool>("deletion");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("JSON write, no token anywhere") << false << QStringList{"plain", "plain", "plain", "plain"} << "无法获取 CSRF 令牌";
        QTest::newRow("deletion, no token anywhere") << true << QStringList{"plain", "plain", "plain", "plain"} << "无法获取 CSRF 令牌";
        QTest::newRow("JSON write, signed out") << false << QStringList{"login"} << "登录已失效，请重新登录";
        // clang-format on
    }

    void writeWithoutATokenSendsNothing()
    {
        QFETCH(bool, deletion);
        QFETCH(QStringList, pages);
        QFETCH(QString, text);
        // The fallback answers 200 on purpose: a write that did reach the server would succeed,
        // leaving no error for the check below.
        server->setHandler([pages](const RecordedRequest &r) {
            const int index = int(TokenPages.indexOf(r.target));
            return index >= 0 && index < pages.size() ? page(pages.at(index), index + 1)
                                                      : Reply::text("write arrived", 200);
        });
        const auto error = deletion
                               ? runTaskError<APIError>(
                                   client->deleteRequest(QStringLiteral("/admin/software/delete?pks=7")))
                               : runTaskError<APIError>(client->postJSON(QStringLiteral("/admin/card/command"), {}));
        QVERIFY(error);
        QCOMPARE(error->errorDescription(), text);
        for (const RecordedRequest &r : server->requests())
            QCOMPARE(r.method, QByteArray("GET"));
    }

    void writeLooksTheTokenUpThenSends()
    {
        // Replies are used up in this order: two page reads, then the POST, then the PATCH. An
        // extra page read would shift them and break the comparison of targets.
        server->enqueue(page(QStringLiteral("500"), 1));
        server->enqueue(page(QStringLiteral("meta"), 2));
        server->enqueue(Reply::json(R"({"ok":true})"));
        server->enqueue(Reply::json(R"({"ok":true})"));
        runTask(client->postJSON(QStringLiteral("/admin/card/command"),
                                 {{QStringLiteral("action"), QStringLiteral("activate")}}));
        // Needs no lookup of its own: the token found for the POST is cached, so the PATCH follows
        // directly and carries "tok2" too.
        runTask(client->patchJSON(QStringLiteral("/admin/card/command"), {}));
        QCOMPARE(
            targets(server->requests()),
            (QList<QByteArray>{TokenPages[0], TokenPages[1], "POST /admin/card/command", "PATCH /admin/card/command"}));
        QCOMPARE(server->requests().at(2).header("X-CSRF-Token"), QByteArray("tok2"));
        QCOMPARE(server->requests().at(3).header("X-CSRF-Token"), QByteArray("tok2"));
    }

    // ---- cookie signature and its notification

    void cookieChangesArePostedOnlyWhenNamesOrValuesChange()
    {
        struct Step {
            const char *what;
            QList<QByteArray> setCookies;
            int status;
            int posted; // notifications so far
        };
        // The steps build on one another, as jar and last signature carry over. After a=9 the
        // count is 2; deleting both cookies posts nothing and keeps that signature, so restoring
        // a=9 and b=2 matches it, and only c=3 brings the count to 3. Reordering or inserting a
        // step changes the later totals.
        const QList<Step> steps = {
            {"first cookies", {"a=1; Path=/; Secure", "b=2; Path=/; Secure"}, 200, 1},
            {"same cookies, other order", {"b=2; Path=/; Secure", "a=1; Path=/; Secure"}, 200, 1},
            {"only the expiry changes", {"a=1; Path=/; Secure; Max-Age=3600"}, 200, 1},
            {"no cookies in the reply", {}, 200, 1},
            {"a value changes, on an error status", {"a=9; Path=/; Secure"}, 500, 2},
            {"a cookie of another path does not count", {"deep=1; Path=/admin/deep; Secure"}, 200, 2},
            {"all deleted: nothing to compare", {"a=; Path=/; Max-Age=0", "b=; Path=/; Max-Age=0"}, 200, 2},
            {"back to the last signature", {"a=9; Path=/; Secure", "b=2; Path=/; Secure"}, 200, 2},
            {"a new cookie", {"c=3; Path=/; Secure"}, 200, 3},
        };
        for (const Step &step : steps) {
            replyWithCookies(step.setCookies, step.status);
            QVERIFY2(
                cookieChanges->count() == step.posted,
                qPrintable(
                    QStringLiteral("%1: %2 notifications").arg(QLatin1String(step.what)).arg(cookieChanges->count())));
        }
    }

    void clearSessionRemovesCookiesAndTokenButKeepsTheSignature()
    {
        replyWithCookies({"sid=s1; Path=/; Secure", "csrf_token=t1; Path=/; Secure"});
        QCOMPARE(cookieChanges->count(), 1);
        QCOMPARE(runTask(client->csrfToken()), QStringLiteral("t1"));

        client->clearSession();
        QCOMPARE(cookieChanges->count(), 1); // clearing posts nothing
        QVERIFY(client->cookieSnapshot().isEmpty());
        server->enqueue(page(QStringLiteral("meta"), 1));
        QCOMPARE(runTask(client->csrfToken()), QStringLiteral("tok1")); // the cached token went too
        // The page read went out without cookies, so the jar was empty for requests as well, not
        // just for the snapshot.
        QCOMPARE(server->lastRequest().header("Cookie"), QByteArray());

        replyWithCookies({"csrf_token=t1; Path=/; Secure", "sid=s1; Path=/; Secure"});
        QCOMPARE(cookieChanges->count(), 1); // same as the last signature
        // sid goes from s1 to s2, which shows that notifications still work after clearing.
        replyWithCookies({"sid=s2; Path=/; Secure"});
        QCOMPARE(cookieChanges->count(), 2);
    }

    // ---- snapshot and restore

    void snapshotHoldsTheServiceCookies()
    {
        // "deep" belongs to another path and is left out of the snapshot; "pref" lacks Secure but
        // is kept.
        replyWithCookies({"sid=abc; Expires=Wed, 21 Oct 2037 07:28:00 GMT; Path=/; Secure; HttpOnly", "pref=x; Path=/",
                          "deep=1; Path=/admin/deep"});
        // The same instant as in the Expires attribute, taken in UTC so that the machine's time
        // zone does not matter.
        const qint64 expiry = QDateTime(QDate(2037, 10, 21), QTime(7, 28), QTimeZone::utc()).toSecsSinceEpoch();
        QList<CookieSnapshot> snapshot = client->cookieSnapshot();
        // Sorted by name so that the test does not depend on the order in which the jar lists
        // cookies.
        std::sort(snapshot.begin(), snapshot.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
        const QList<CookieSnapshot> expected = {{QStringLiteral("pref"), QStringLiteral("x"), std::nullopt},
                                                {QStringLiteral("sid"), QStringLiteral("abc"), double(expiry)}};
        QCOMPARE(snapshot, expected);
    }

    void restoredCookiesAreSecureLaxHostCookies()
    {
        // Stored state carries just name, value and expiry; path, domain, Secure and SameSite
        // checked below must therefore be supplied by the restore.
        const auto stored = CookieSnapshot::decodeList(R"([{"name":"sid","value":"abc","expires":2000000000}])");
        QVERIFY(stored);
        client->restoreCookies(*stored);
        const QNetworkCookie sid = jarCookie("sid");
        QCOMPARE(sid.value(), QByteArray("abc"));
        QCOMPARE(sid.domain(), QStringLiteral("127.0.0.1"));
        QCOMPARE(sid.path(), QStringLiteral("/"));
        QVERIFY(sid.isSecure());
        QCOMPARE(sid.sameSitePolicy(), QNetworkCookie::SameSite::Lax);
        QCOMPARE(sid.expirationDate(), QDateTime::fromSecsSinceEpoch(2000000000, QTimeZone::utc()));
        QCOMPARE(client->cookieSnapshot(), *stored);
    }

    void restoreSkipsWhatIsNoCookieAndReplacesByName()
    {
        replyWithCookies({"sid=old; Path=/; Secure"});
        QCOMPARE(cookieChanges->count(), 1);
        const double past = double(QDateTime::currentSecsSinceEpoch() - 3600);
        // Two of the seven entries survive: the new sid, replacing the server's, and pref. The
        // others have an empty name, a semicolon in the name, an expiry an hour ago, or half a
        // surrogate pair in name or value, which has no valid UTF-8 form.
        client->restoreCookies({{QStringLiteral("sid"), QStringLiteral("new"), std::nullopt},
                                {QString(), QStringLiteral("nameless"), std::nullopt},
                                {QStringLiteral("bad;name"), QStringLiteral("x"), std::nullopt},
                                {QStringLiteral("gone"), QStringLiteral("x"), past},
                                {QStringLiteral("a") + QChar(0xD83D), QStringLiteral("x"), std::nullopt},
                                {QStringLiteral("lone"), QString(QChar(0xDC00)), std::nullopt},
                                {QStringLiteral("pref"), QStringLiteral("中文"), std::nullopt}});
        QCOMPARE(cookieChanges->count(), 1); // restoring posts nothing

        const QList<CookieSnapshot> expected = {{QStringLiteral("sid"), QStringLiteral("new"), std::nullopt},
                                                {QStringLiteral("pref"), QStringLiteral("中文"), std::nullopt}};
        QList<CookieSnapshot> snapshot = client->cookieSnapshot();
        QCOMPARE(snapshot.size(), 2);
        for (const CookieSnapshot &c : expected)
            QVERIFY2(snapshot.contains(c), qPrintable(c.name));
        // A default cookie, jarCookie's answer for a missing name, is a session cookie too; the
        // snapshot check above has already shown that sid exists.
        QVERIFY(jarCookie("sid").isSessionCookie());

        // The next reply sends the restored cookies and compares them with the last signature.
        server->enqueue(Reply::text("ok"));
        runTask(client->getText(QStringLiteral("/admin/")));
        const QByteArray sent = server->lastRequest().header("Cookie");
        QVERIFY2(sent.contains("sid=new") && sent.contains("pref=中文") && !sent.contains("gone"), sent.constData());
        // The reply sets no cookies, but the last signature was made with sid=old, so the restored
        // set differs and the count rises from 1 to 2.
        QCOMPARE(cookieChanges->count(), 2);
    }

    void restoreHoldsExpiriesBeyondTheDateRange()
    {
        // Saved state can be altered outside the app: an expiry beyond any date neither overflows nor loses
        // the cookie; one that is not a number forms none.
        client->restoreCookies({{QStringLiteral("far"), QStringLiteral("x"), 1e300},
                                {QStringLiteral("past"), QStringLiteral("x"), -1e300},
                                {QStringLiteral("nan"), QStringLiteral("x"), std::nan("")}});
        const QList<CookieSnapshot> snapshot = client->cookieSnapshot();
        // -1e300 counts as long expired and NaN forms no cookie, which leaves "far".
        QCOMPARE(snapshot.size(), 1);
        QCOMPARE(snapshot.at(0).name, QStringLiteral("far"));
        // 1e300 is held to a smaller date, but one still over 1e12 seconds, some 31,000 years,
        // ahead. Had the expiry been lost, the optional would be empty and the first half would
        // fail.
        QVERIFY(snapshot.at(0).expires && *snapshot.at(0).expires > 1e12);
        QVERIFY(jarCookie("far").expirationDate() > QDateTime::currentDateTimeUtc().addYears(1000));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc include below must stay,
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAPIClientSession)
#include "tst_apiclient_session.moc"
