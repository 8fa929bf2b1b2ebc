#include "APIClient.h"
#include "CookieStore.h"
#include "DeviceIdentity.h"
#include "RunTask.h"
#include "SessionStore.h"
#include "TlsTestServer.h"
#include "UserDefaults.h"

#include <QtTest>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

/// The sign-in cookies as the back end sets them.
const QByteArray SessionCookie = "session=S1; Path=/; Max-Age=2592000; Secure; HttpOnly; SameSite=Lax";
const QByteArray CsrfCookie = "csrf_token=T1; Path=/; Max-Age=2592000; Secure; SameSite=Lax";
const QString FloodText = QStringLiteral("服务器返回的响应头过多或过大，已停止读取");

/// count cookies named prefix0, prefix1, ... with values of size bytes and a year's expiry.
QList<QByteArray> cookies(int count, int size, const QByteArray &prefix = "c")
{
    QList<QByteArray> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.append(prefix + QByteArray::number(i) + '=' + QByteArray(size, 'v')
                    + "; Path=/; Max-Age=31536000; Secure");
    return list;
}

QByteArray nameOf(const QByteArray &setCookie) { return setCookie.left(setCookie.indexOf('=')); }

QByteArrayList namesIn(const QByteArray &cookieHeader)
{
    QByteArrayList names;
    const QList<QByteArray> pairs = cookieHeader.split(';');
    for (const QByteArray &pair : pairs) {
        if (!pair.trimmed().isEmpty())
            names.append(pair.trimmed().left(pair.trimmed().indexOf('=')));
    }
    return names;
}

} // namespace

/// The cookie jar's bounds through the real client, the session store and secure storage.
class TestCookieBounds : public QObject
{
    Q_OBJECT

    std::unique_ptr<TlsTestServer> server;
    std::unique_ptr<QTemporaryDir> dir;
    Settings settings;
    std::optional<KeychainStore> keychain;
    std::optional<UserDefaults> defaults;
    /// Set-Cookie headers of the next reply to /admin/hostile.
    QList<QByteArray> hostile;

    /// A read to path; gives the error's text, "" on success.
    static QString read(APIClient &client, const QString &path)
    {
        try {
            runTask(client.getText(path));
        } catch (const APIError &e) {
            return e.errorDescription();
        }
        return {};
    }

    /// A GET of `path` straight through the client's network manager with the header-flood guard on it, run to
    /// its end.
    std::unique_ptr<QNetworkReply> guardedGet(APIClient &client, const QString &path) const
    {
        QNetworkRequest request(client.baseURL().resolved(QUrl(path)));
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(server->caFile());
        request.setSslConfiguration(ssl);
        request.setTransferTimeout(int(TestTimeOut.count()));
        std::unique_ptr<QNetworkReply> reply(client.network()->get(request));
        CookieStore::refuseHeaderFloods(reply.get());
        QEventLoop loop;
        connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        return reply;
    }

    std::unique_ptr<APIClient> makeClient() const
    {
        auto client = std::make_unique<APIClient>(settings);
        client->setTimeouts(TestTimeOut, TestTimeOut);
        return client;
    }

    /// What secure storage holds as the saved session.
    QList<CookieSnapshot> saved() const
    {
        const std::optional<QString> text = runTask(keychain->read(QString::fromLatin1(SessionStore::CookiesKey)));
        if (!text)
            return {};
        return CookieSnapshot::decodeList(text->toUtf8()).value_or(QList<CookieSnapshot>());
    }

    /// The next launch: a new client and store restored from secure storage.
    bool nextLaunchSignedIn() const
    {
        auto client = makeClient();
        SessionStore store(client.get(), *keychain, *defaults);
        runTask(store.bootstrap());
        return store.phase() == SessionStore::Phase::SignedIn;
    }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<TlsTestServer>();
        QVERIFY2(server->isReady(), qPrintable(server->errorText()));
        // The back end: signed in with the session cookie, 431 for a Cookie line past 8 KiB as servers answer.
        server->setHandler([this](const RecordedRequest &request) {
            if (request.header("Cookie").size() + qsizetype(sizeof("Cookie: ")) - 1 > CookieStore::MaxHeaderBytes)
                return Reply::text("Request Header Fields Too Large", 431);
            if (request.path() == "/admin/signin")
                return Reply::text("ok").withCookie(SessionCookie).withCookie(CsrfCookie);
            if (request.path() == "/admin/hostile") {
                Reply reply = Reply::text("ok");
                for (const QByteArray &c : hostile)
                    reply.withCookie(c);
                return reply;
            }
            if (request.path() == "/api/desktop/check-update")
                return Reply::json(R"({"has_update":false})");
            if (!namesIn(request.header("Cookie")).contains("session"))
                return Reply::redirect("/admin/login");
            return Reply::json("{}");
        });
        settings = testSettings(*server);
        settings.keychainService = QStringLiteral("com.vantrel.test.cookies.")
                                   + QUuid::createUuid().toString(QUuid::WithoutBraces);
        keychain.emplace(settings.keychainService);
        dir = std::make_unique<QTemporaryDir>();
        defaults.emplace(dir->filePath(QStringLiteral("defaults.ini")));
        hostile.clear();
    }

    void cleanup()
    {
        if (keychain)
            runTask(keychain->remove(QString::fromLatin1(SessionStore::CookiesKey)));
        server.reset();
        keychain.reset();
        defaults.reset();
        dir.reset();
    }

    // ---- what one reply's cookies can do to the session

    void replyCookiesStayWithinBounds_data()
    {
        QTest::addColumn<QList<QByteArray>>("setCookies"); // the hostile reply's
        QTest::addColumn<QByteArrayList>("kept");          // of those, by name; "*" for "as many as fit, in order"
        QTest::addColumn<bool>("flood");                   // past Qt's header limits: the reply is refused whole

        // clang-format off
        QTest::newRow("ordinary cookies") << QList<QByteArray>{"pref=zh; Path=/; Secure", "theme=dark; Path=/"}
                                          << QByteArrayList{"pref", "theme"} << false;
        QTest::newRow("60 cookies of 500 bytes, a year's expiry") << cookies(60, 500) << QByteArrayList{"*"} << false;
        QTest::newRow("a 5000-byte cookie") << QList<QByteArray>{"big=" + QByteArray(5000, 'x') + "; Path=/; Secure", "small=1; Path=/"}
                                            << QByteArrayList{"small"} << false;
        QTest::newRow("a 5000-byte session cookie") << QList<QByteArray>{"session=" + QByteArray(5000, 'x') + "; Path=/; Secure"}
                                                    << QByteArrayList{} << false;
        QTest::newRow("4060 bytes of value, past 4096 with its attributes")
            << QList<QByteArray>{"a=" + QByteArray(4060, 'x') + "; Path=/; Max-Age=31536000; Secure"} << QByteArrayList{} << false;
        QTest::newRow("3900 bytes of value") << QList<QByteArray>{"a=" + QByteArray(3900, 'x') + "; Path=/; Max-Age=31536000; Secure"}
                                             << QByteArrayList{"a"} << false;
        QTest::newRow("50 cookies of 200 bytes, then the session renewed")
            << cookies(50, 200) + QList<QByteArray>{"session=S2; Path=/; Max-Age=2592000; Secure; HttpOnly"}
            << QByteArrayList{"*", "session"} << false;
        QTest::newRow("10,000 Set-Cookie headers") << cookies(10000, 8) << QByteArrayList{} << true;
        QTest::newRow("3 cookies of 100 KB") << cookies(3, 100 * 1024) << QByteArrayList{} << true;
        // clang-format on
    }

    void replyCookiesStayWithinBounds()
    {
        QFETCH(QList<QByteArray>, setCookies);
        QFETCH(QByteArrayList, kept);
        QFETCH(bool, flood);

        auto client = makeClient();
        SessionStore store(client.get(), *keychain, *defaults);
        QCOMPARE(read(*client, QStringLiteral("/admin/signin")), QString());

        hostile = setCookies;
        const QString error = read(*client, QStringLiteral("/admin/hostile"));
        // A flood ends at once with its own message, not at the time-out.
        QCOMPARE(error, flood ? FloodText : QString());

        // The next request carries the session within 8 KiB and only cookies that were kept.
        QCOMPARE(read(*client, QStringLiteral("/admin/custom_dashboard/data")), QString());
        const QByteArray header = server->lastRequest().header("Cookie");
        QVERIFY2(header.size() + 8 <= CookieStore::MaxHeaderBytes, QByteArray::number(header.size()).constData());
        const QByteArrayList sent = namesIn(header);
        QVERIFY(sent.contains("session"));
        QVERIFY(sent.contains("csrf_token"));
        QByteArrayList fromReply;
        for (const QByteArray &c : setCookies) {
            if (sent.contains(nameOf(c)) && !CookieStore::isServiceCookie(nameOf(c)))
                fromReply.append(nameOf(c));
        }
        if (kept.contains("*")) {
            // New cookies are taken in the reply's order while they fit: some, not all, and no gaps.
            QVERIFY(!fromReply.isEmpty());
            QVERIFY(fromReply.size() < setCookies.size() - (kept.size() - 1));
            for (int i = 0; i < fromReply.size(); ++i)
                QCOMPARE(fromReply.at(i), nameOf(setCookies.at(i)));
        } else {
            QCOMPARE(fromReply, kept);
        }
        const QByteArray session = "session=" + QByteArray(kept.contains("session") ? "S2" : "S1");
        QVERIFY2(header.contains(session), header.left(200).constData());

        // Secure storage holds exactly what is sent, and the next launch is signed in with it.
        QTRY_COMPARE(saved(), client->cookieSnapshot());
        QByteArrayList savedNames;
        for (const CookieSnapshot &c : saved())
            savedNames.append(c.name.toUtf8());
        std::sort(savedNames.begin(), savedNames.end());
        QByteArrayList sentNames = sent;
        std::sort(sentNames.begin(), sentNames.end());
        QCOMPARE(savedNames, sentNames);
        QVERIFY(nextLaunchSignedIn());
    }

    void aSavedSessionPastTheBoundsIsRestoredWithinThem()
    {
        // Saved by a build without bounds: the service's cookies after 60 cookies of 500 bytes.
        QList<CookieSnapshot> old;
        for (int i = 0; i < 60; ++i)
            old.append({QStringLiteral("c%1").arg(i), QString(500, u'v'), 4102444800.0});
        old.append({QStringLiteral("session"), QStringLiteral("S1"), 4102444800.0});
        old.append({QStringLiteral("csrf_token"), QStringLiteral("T1"), 4102444800.0});
        runTask(keychain->save(QString::fromUtf8(CookieSnapshot::encodeList(old)),
                               QString::fromLatin1(SessionStore::CookiesKey)));

        auto client = makeClient();
        SessionStore store(client.get(), *keychain, *defaults);
        runTask(store.bootstrap());
        QCOMPARE(store.phase(), SessionStore::Phase::SignedIn);
        const QByteArray header = server->requests().constFirst().header("Cookie");
        QVERIFY(header.size() + 8 <= CookieStore::MaxHeaderBytes);
        QVERIFY(header.contains("session=S1") && header.contains("csrf_token=T1"));
        // The first reply saves the bounded set in place of the old one.
        QTRY_COMPARE(saved(), client->cookieSnapshot());
        QVERIFY(saved().size() < old.size());
    }

    // ---- the jar on its own

    void aNewSessionDisplacesCookiesHeldBefore()
    {
        // Cookies that fill the jar before the sign-in do not keep its session out.
        auto client = makeClient();
        // Sixteen of these fit, and the last one fills the line to 8190 bytes.
        hostile = cookies(20, 500) << "f=" + QByteArray(94, 'f') + "; Path=/; Secure";
        QCOMPARE(read(*client, QStringLiteral("/admin/hostile")), QString());
        const int before = int(client->cookieStore()->cookies().size());
        QCOMPARE(before, 17);
        QCOMPARE(read(*client, QStringLiteral("/admin/signin")), QString());
        QCOMPARE(read(*client, QStringLiteral("/admin/custom_dashboard/data")), QString());
        const QByteArrayList sent = namesIn(server->lastRequest().header("Cookie"));
        QVERIFY(sent.contains("session") && sent.contains("csrf_token"));
        QVERIFY(sent.size() <= before + 1);
        QVERIFY(server->lastRequest().header("Cookie").size() + 8 <= CookieStore::MaxHeaderBytes);
    }

    void aReplacementThatDoesNotFitKeepsTheCookieItReplaces()
    {
        CookieStore jar;
        const QUrl url(QStringLiteral("https://127.0.0.1/"));
        const auto set = [&](const QByteArray &setCookie) {
            return jar.setCookiesFromUrl(QNetworkCookie::parseCookies(setCookie), url);
        };
        const auto held = [&] {
            QByteArrayList list;
            for (const QNetworkCookie &c : jar.cookies())
                list.append(c.name() + '=' + c.value().left(1));
            std::sort(list.begin(), list.end());
            return list;
        };
        QVERIFY(set(SessionCookie));
        QVERIFY(set("a=1; Path=/"));
        QVERIFY(set("b=" + QByteArray(4000, 'x') + "; Path=/"));
        QVERIFY(set("d=" + QByteArray(4000, 'x') + "; Path=/"));
        // a grows past what is left: it keeps its old value; a new cookie that does not fit is not stored.
        QVERIFY(!set("a=" + QByteArray(200, 'y') + "; Path=/"));
        QVERIFY(!set("c=" + QByteArray(200, 'z') + "; Path=/"));
        QCOMPARE(held(), (QByteArrayList{"a=1", "b=x", "d=x", "session=S"}));
        // A deletion still applies, and makes room.
        QVERIFY(!set("b=; Path=/; Max-Age=0"));
        QVERIFY(set("c=" + QByteArray(200, 'z') + "; Path=/"));
        QCOMPARE(held(), (QByteArrayList{"a=1", "c=z", "d=x", "session=S"}));
    }

    void headerFloodsEndAtOnce_data()
    {
        QTest::addColumn<QList<QByteArray>>("setCookies");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("held");
        // clang-format off
        QTest::newRow("the sign-in cookies") << QList<QByteArray>{SessionCookie, CsrfCookie} << false << 2;
        QTest::newRow("98 small cookies: 100 header fields") << cookies(98, 8) << false << int(CookieStore::MaxCookies);
        QTest::newRow("99 small cookies: past 100 fields") << cookies(99, 8) << true << 0;
        QTest::newRow("10,000 Set-Cookie headers") << cookies(10000, 8) << true << 0;
        QTest::newRow("one cookie of 140 KB") << cookies(1, 140 * 1024) << true << 0;
        QTest::newRow("3 cookies of 100 KB") << cookies(3, 100 * 1000) << true << 0;
        QTest::newRow("2 cookies of 40 KB") << cookies(2, 40 * 1024) << true << 0;
        // clang-format on
    }

    void headerFloodsEndAtOnce()
    {
        // Qt's reply parser drops a header section past its limits and then reads the body until the connection
        // closes, which a kept-alive connection never does: the read ended only at the idle time-out, twice.
        QFETCH(QList<QByteArray>, setCookies);
        QFETCH(bool, refused);
        QFETCH(int, held);
        auto client = makeClient();
        hostile = setCookies;
        const std::unique_ptr<QNetworkReply> reply = guardedGet(*client, QStringLiteral("/admin/hostile"));
        // Ended by the refusal, not by the time-out: the refusal is what aborted it.
        QCOMPARE(CookieStore::refusal(*reply), refused ? std::optional(FloodText) : std::nullopt);
        QCOMPARE(reply->error(), refused ? QNetworkReply::OperationCanceledError : QNetworkReply::NoError);
        QCOMPARE(server->requestCount(), 1);
        QCOMPARE(int(client->cookieStore()->cookies().size()), held);
    }

    void aBareReplyIsNotAFlood()
    {
        // Only replies that may carry no header at all pass without one.
        auto client = makeClient();
        server->enqueue(Reply::rawBytes("HTTP/1.1 204 No Content\r\n\r\n"));
        const std::unique_ptr<QNetworkReply> reply = guardedGet(*client, QStringLiteral("/x"));
        QCOMPARE(CookieStore::refusal(*reply), std::nullopt);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204);
    }
};

QTEST_GUILESS_MAIN(TestCookieBounds)
#include "tst_cookie_bounds.moc"
