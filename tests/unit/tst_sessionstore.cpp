/*
 * Drives a SessionStore through start-up, sign-in, sign-out, cookie saving and update checks, with
 * a local TLS server playing the back end and a real keychain behind it. Before each test, init
 * builds a fresh server, client, keychain name and defaults file. A test then replaces scripted
 * answers by path, makes a store over those shared objects and runs its tasks to the end with
 * runTask. Answers are looked up when a request arrives, so an override must come before the call
 * that needs it. Outcomes are read from the store's state and signals, the server's recorded
 * requests, and what is left in the keychain and defaults.
 */
#include "APIClient.h"
#include "Notifications.h"
#include "RunTask.h"
#include "SessionStore.h"
#include "TestRsaKey.h"
#include "TlsTestServer.h"

#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <functional>
#include <memory>

// Lets the data tables carry these types through addColumn and QFETCH. The macro has to stand
// outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(Reply)

namespace {

using Answer = std::function<Reply(const RecordedRequest &)>;

// Taken from the store's own constants, so the tests read and write the very items the store uses.
const QString CookiesItem = QString::fromLatin1(SessionStore::CookiesKey);
const QString AccountItem = QString::fromLatin1(SessionStore::AccountKey);

// Joins the text without escaping, so latest and url must not hold quotes or backslashes. An empty
// one is still sent, as an empty string, which the "offered without" rows need.
QByteArray updateJson(bool hasUpdate, bool force, const QByteArray &latest,
                      const QByteArray &url = "https://x.example/app")
{
    return "{\"has_update\":" + QByteArray(hasUpdate ? "true" : "false")
           + ",\"force_update\":" + QByteArray(force ? "true" : "false") + ",\"latest_version\":\"" + latest
           + "\",\"update_url\":\"" + url + "\"}";
}

/// A redirect with the note a web server writes in its body.
Reply movedTo(const QByteArray &location)
{
    Reply reply = Reply::redirect(location);
    // The body gives the client some text it could mistake for an error message. The sign-in row
    // using this reply expects the general refusal text instead of "moved".
    reply.withHeader("Content-Type", "text/plain");
    reply.body = "moved";
    return reply;
}

} // namespace

/// The session store against the scripted server and the real Secret Service.
class TestSessionStore : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so one key pair serves all tests; init hands out its
    // public half.
    TestRsaKey m_key;
    std::unique_ptr<TlsTestServer> m_server;
    // Stores get this as a raw pointer, so it has to outlive them.
    std::unique_ptr<APIClient> m_client;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Optional because the service name is not known until init has made it up; the defaults below
    // wait for their file path in the same way.
    std::optional<KeychainStore> m_keychain;
    std::optional<UserDefaults> m_defaults;
    // Read by the server's handler on each request, so a replaced entry takes effect from the next
    // request on.
    QMap<QByteArray, Answer> m_answers;

    // Needs init to have run, since both optionals are dereferenced unchecked. The caller owns the
    // store and must let it go before cleanup resets the client.
    std::unique_ptr<SessionStore> makeStore()
    {
        return std::make_unique<SessionStore>(m_client.get(), *m_keychain, *m_defaults);
    }

    // Replaces any earlier answer for the path. The reply is captured by value and served again
    // for every later request to it.
    void answer(const QByteArray &path, Reply reply)
    {
        m_answers.insert(path, [reply](const RecordedRequest &) { return reply; });
    }

    // Counts from the start of the test, so requests made by bootstrap are included.
    int requestsFor(const QByteArray &path) const { return int(m_server->requestsTo(path).size()); }

    // Gives a default-constructed request, not an assertion, when the path was never asked for.
    RecordedRequest firstRequestFor(const QByteArray &path) const { return m_server->requestsTo(path).value(0); }

    QString storedCookies() const { return runTask(m_keychain->read(CookiesItem)).value_or(QStringLiteral("<none>")); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_key.isValid());
        // With no application version set, the 1.8.1 in the expected "up to date" texts cannot
        // have come from there.
        QCOMPARE(QCoreApplication::applicationVersion(), QString());
    }

    void init()
    {
        m_server = std::make_unique<TlsTestServer>();
        // Checked before the settings are derived from the server. A failure here makes Qt Test
        // skip the test function.
        QVERIFY2(m_server->isReady(), qPrintable(m_server->errorText()));
        m_answers.clear();
        // The public key travels as base64 of its DER form, inside the JSON that sign-in fetches
        // before it posts the login.
        const QByteArray envelope = QJsonDocument(QJsonObject{{QStringLiteral("key_id"), QStringLiteral("k")},
                                                              {QStringLiteral("spki_b64"),
                                                               QString::fromLatin1(m_key.spkiDER().toBase64())}})
                                        .toJson(QJsonDocument::Compact);
        answer("/security/public-key", Reply::json(envelope));
        // A redirect to /admin/ counts as a successful sign-in; a plain page or a redirect back to
        // the login page counts as a refusal.
        answer("/admin/login", Reply::redirect("/admin/").withCookie("sid=fresh; Path=/; Secure; HttpOnly"));
        // This is how the back end says nobody is signed in. Bootstrap asks this path and takes a
        // JSON answer as a live session, so tests that want one override it.
        answer("/admin/custom_dashboard/data", Reply::redirect("/admin/login"));
        answer("/api/desktop/check-update", Reply::json(updateJson(false, false, "1.8.1")));
        answer("/admin/logout", Reply::redirect("/admin/login"));
        m_server->setHandler([this](const RecordedRequest &request) {
            // An unknown path yields an empty function, which tests false and gets a blank page.
            // Calling it without that test would throw.
            const Answer answer = m_answers.value(request.path());
            return answer ? answer(request) : Reply::html("<html></html>");
        });

        Settings settings = testSettings(*m_server);
        // A random service name gives each test an empty keychain of its own, apart from the
        // user's entries and earlier runs. It must be set before the client and keychain are built
        // from it.
        settings.keychainService = QStringLiteral("com.vantrel.test.session.")
                                   + QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_client = std::make_unique<APIClient>(settings);
        m_keychain.emplace(settings.keychainService);
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults.emplace(m_dir->filePath(QStringLiteral("defaults.ini")));
    }

    void cleanup()
    {
        // The client goes before the server it talks to, and the defaults before the directory
        // that holds their file.
        m_client.reset();
        m_server.reset();
        m_defaults.reset();
        m_dir.reset();
    }

    void bootstrapWithoutSnapshotSignsOut()
    {
        auto store = makeStore();
        QCOMPARE(store->phase(), SessionStore::Phase::Checking);
        runTask(store->bootstrap());
        QCOMPARE(store->phase(), SessionStore::Phase::SignedOut);
        // Without a snapshot the session is still probed, just with no cookie.
        QVERIFY(!firstRequestFor("/admin/custom_dashboard/data").hasHeader("Cookie"));
        QCOMPARE(requestsFor("/api/desktop/check-update"), 1); // the silent check runs anyway
        QVERIFY(!store->hasPendingUpdate());
    }

    void bootstrapRestoresAValidSnapshot()
    {
        runTask(m_keychain->save(QStringLiteral("[{\"name\":\"sid\",\"value\":\"abc\",\"expires\":4102444800}]"),
                                 CookiesItem));
        // Answers with JSON only when the cookie arrives, so reaching SignedIn proves the snapshot
        // was loaded before the probe was sent.
        m_answers.insert("/admin/custom_dashboard/data", [](const RecordedRequest &request) {
            return request.header("Cookie").contains("sid=abc") ? Reply::json("{}") : Reply::redirect("/admin/login");
        });
        auto store = makeStore();
        QSignalSpy phases(store.get(), &SessionStore::phaseChanged);
        runTask(store->bootstrap());
        QCOMPARE(store->phase(), SessionStore::Phase::SignedIn);
        QCOMPARE(phases.size(), 1); // straight from checking to signed in
        QCOMPARE(requestsFor("/api/desktop/check-update"), 1);
    }

    void bootstrapWithUnreachableBackEndSignsOut()
    {
        const QString snapshot = QStringLiteral("[{\"name\":\"sid\",\"value\":\"abc\"}]");
        runTask(m_keychain->save(snapshot, CookiesItem));
        // Replaces the whole handler, so every path drops the connection, not just the session
        // probe.
        m_server->setHandler([](const RecordedRequest &) { return Reply::drop(); });
        auto store = makeStore();
        runTask(store->bootstrap());
        QCOMPARE(store->phase(), SessionStore::Phase::SignedOut);
        // The restored cookie must leave the client's jar although its stored copy stays, so a
        // later launch can try it again.
        QCOMPARE(m_client->cookieSnapshot(), QList<CookieSnapshot>());
        // The stored snapshot stays until a sign-out or an expired session replaces it.
        QCOMPARE(storedCookies(), snapshot);
    }

    void bootstrapSkipsAnUnreadableSnapshot()
    {
        // An object where a list is expected, so the snapshot cannot be decoded. Bootstrap carries
        // on without cookies and leaves the verdict to the probe.
        runTask(m_keychain->save(QStringLiteral("{\"name\":\"sid\"}"), CookiesItem));
        answer("/admin/custom_dashboard/data", Reply::json("{}"));
        auto store = makeStore();
        runTask(store->bootstrap());
        QCOMPARE(store->phase(), SessionStore::Phase::SignedIn);
        QVERIFY(!firstRequestFor("/admin/custom_dashboard/data").hasHeader("Cookie"));
    }

    void signInSavesAccountAndCookiesThenChecksForUpdate()
    {
        auto store = makeStore();
        runTask(store->bootstrap());
        // Set after bootstrap, whose own check found no update. The pending update seen below can
        // therefore only come from the check inside signIn, the second of the two requests.
        answer("/api/desktop/check-update", Reply::json(updateJson(true, false, "2.0.0")));

        const std::optional<QString> failure = runTask(store->signIn(QStringLiteral("admin"), QStringLiteral("pw")));
        // An empty optional means success; a failed sign-in returns the text to show.
        QCOMPARE(failure, std::optional<QString>());
        QCOMPARE(store->phase(), SessionStore::Phase::SignedIn);
        QCOMPARE(store->account(), QStringLiteral("admin"));
        QCOMPARE(runTask(m_keychain->read(AccountItem)), std::optional<QString>(QStringLiteral("admin")));
        const auto saved = CookieSnapshot::decodeList(storedCookies().toUtf8());
        QVERIFY(saved);
        QCOMPARE(saved->size(), 1);
        QCOMPARE(saved->first().value, QStringLiteral("fresh"));
        // The silent check ran before signIn returned.
        QCOMPARE(requestsFor("/api/desktop/check-update"), 2);
        QVERIFY(store->hasPendingUpdate());
    }

    // The path column names the answer to replace, so a row can break either the key request or
    // the login that follows it.
    void signInFailuresComeBackAsText_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("refused without a message") << QByteArray("/admin/login") << Reply::html("<html></html>")
                                                   << QStringLiteral("登录失败，请检查账号与密码");
        QTest::newRow("refused by a redirect elsewhere")
            << QByteArray("/admin/login") << movedTo("/admin/login?error=1") << QStringLiteral("登录失败，请检查账号与密码");
        // The back end's own msg wins over the general refusal text.
        QTest::newRow("refused with a message") << QByteArray("/admin/login") << Reply::json("{\"msg\":\"账号已锁定\"}", 403)
                                                << QStringLiteral("账号已锁定");
        QTest::newRow("key request failed") << QByteArray("/security/public-key") << Reply::json("{\"msg\":\"维护中\"}", 503)
                                            << QStringLiteral("维护中");
        // Valid base64 that holds no public key: the request succeeds and the failure comes from
        // parsing.
        QTest::newRow("bad key") << QByteArray("/security/public-key")
                                 << Reply::json("{\"key_id\":\"k\",\"spki_b64\":\"AAAA\"}") << QStringLiteral("公钥格式解析失败");
        // clang-format on
    }

    void signInFailuresComeBackAsText()
    {
        QFETCH(QByteArray, path);
        QFETCH(Reply, reply);
        QFETCH(QString, text);
        auto store = makeStore();
        runTask(store->bootstrap());
        answer(path, reply);
        // A refused sign-in must neither announce the account nor store it.
        QSignalSpy accounts(store.get(), &SessionStore::accountChanged);
        QCOMPARE(runTask(store->signIn(QStringLiteral("admin"), QStringLiteral("pw"))), std::optional(text));
        QCOMPARE(store->phase(), SessionStore::Phase::SignedOut);
        QCOMPARE(accounts.size(), 0);
        QCOMPARE(runTask(m_keychain->read(AccountItem)), std::optional<QString>());
    }

    void signOutEndsTheLocalSessionWhateverTheBackEndSays_data()
    {
        QTest::addColumn<Reply>("logout");
        // clang-format off
        QTest::newRow("redirect") << Reply::redirect("/admin/login");
        QTest::newRow("server error") << Reply::text("oops", 500);
        QTest::newRow("connection dropped") << Reply::drop();
        // clang-format on
    }

    void signOutEndsTheLocalSessionWhateverTheBackEndSays()
    {
        QFETCH(Reply, logout);
        auto store = makeStore();
        runTask(store->bootstrap());
        QCOMPARE(runTask(store->signIn(QStringLiteral("admin"), QStringLiteral("pw"))), std::optional<QString>());
        QVERIFY(storedCookies() != QStringLiteral("<none>"));

        answer("/admin/logout", logout);
        runTask(store->signOut());
        // Only a lower bound, so the number of attempts is left open.
        QVERIFY(requestsFor("/admin/logout") >= 1);
        QCOMPARE(store->phase(), SessionStore::Phase::SignedOut);
        QCOMPARE(m_client->cookieSnapshot(), QList<CookieSnapshot>());
        QCOMPARE(storedCookies(), QStringLiteral("<none>"));
        QVERIFY(m_defaults->flag(QString::fromLatin1(SessionStore::ManualSignOutKey)));
        QCOMPARE(store->account(), QStringLiteral("admin")); // the sign-in screen offers it again
        QCOMPARE(runTask(m_keychain->read(AccountItem)), std::optional<QString>(QStringLiteral("admin")));
    }

    void cookieChangesAreSavedAndAnEmptyJarKeepsTheSnapshot()
    {
        // There is no bootstrap here: the store has to exist before the request, because it saves
        // in response to the client's cookie changes.
        auto store = makeStore();
        answer("/x", Reply::json("{}").withCookie("sid=one; Path=/; Secure"));
        runTask(m_client->getData(QStringLiteral("/x")));
        // The save runs on its own after getData returns, so the keychain is polled.
        QTRY_VERIFY(storedCookies().contains(QLatin1String("\"one\"")));

        answer("/x", Reply::json("{}").withCookie("sid=two; Path=/; Secure"));
        runTask(m_client->getData(QStringLiteral("/x")));
        QTRY_VERIFY(storedCookies().contains(QLatin1String("\"two\"")));

        // Empties the jar in memory. The save is then awaited directly, so one read is enough to
        // show that the empty jar did not overwrite "two".
        m_client->clearSession();
        runTask(store->persistCookies());
        QVERIFY(storedCookies().contains(QLatin1String("\"two\"")));
    }

    void legacyAccountMovesIntoSecureStorage()
    {
        const QString key = QString::fromLatin1(SessionStore::AccountKey);
        // Has to be written before the store is made, since the move happens during construction.
        // The same key names both the old defaults entry and the keychain item.
        m_defaults->setString(key, QStringLiteral("old-admin"));
        auto store = makeStore();
        QCOMPARE(store->account(), QStringLiteral("old-admin"));
        QVERIFY(!m_defaults->contains(key));
        QCOMPARE(runTask(m_keychain->read(AccountItem)), std::optional<QString>(QStringLiteral("old-admin")));

        // Next launch: nothing left to move, the name comes from secure storage.
        store.reset();
        auto next = makeStore();
        // Unlike the move, loading from the keychain finishes after construction, so the name is
        // waited for.
        QTRY_COMPARE(next->account(), QStringLiteral("old-admin"));
    }

    void emptyLegacyAccountIsIgnored()
    {
        runTask(m_keychain->save(QStringLiteral("stored-admin"), AccountItem));
        m_defaults->setString(QString::fromLatin1(SessionStore::AccountKey), QString());
        auto store = makeStore();
        // Attached after the constructor has returned, so the one signal counted below also shows
        // that the name arrives later.
        QSignalSpy accounts(store.get(), &SessionStore::accountChanged);
        QTRY_COMPARE(store->account(), QStringLiteral("stored-admin"));
        QCOMPARE(accounts.size(), 1);
    }

    void updateCheck_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("skipped");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<bool>("failed"); // the toast's style follows this, not the text's words

        // Together with failed = false this expects no note at all.
        const std::optional<QString> none;
        const std::optional<QString> upToDate(QStringLiteral("当前已是最新版本 v1.8.1"));
        const Reply offered = Reply::json(updateJson(true, false, "1.9.0"));
        const Reply forced = Reply::json(updateJson(true, true, "1.9.0"));
        // clang-format off
        QTest::newRow("manual, up to date") << false << QString() << Reply::json(updateJson(false, false, "1.8.1")) << false << upToDate << false;
        QTest::newRow("silent, up to date") << true << QString() << Reply::json(updateJson(false, false, "1.8.1")) << false << none << false;
        // An offer lacking its link or version counts as no update. The text still says 1.8.1
        // although this reply names 1.9.0, so the version shown is not the reply's.
        QTest::newRow("manual, offered without link") << false << QString() << Reply::json(updateJson(true, false, "1.9.0", "")) << false << upToDate << false;
        QTest::newRow("manual, offered without version") << false << QString() << Reply::json(updateJson(true, false, "")) << false << upToDate << false;
        QTest::newRow("manual, offered") << false << QString() << offered << true << none << false;
        QTest::newRow("silent, offered") << true << QString() << offered << true << none << false;
        // A skipped version is hidden only from a silent check, only on an exact match and only
        // when not forced. Skipping 1.9.0 hides 1.9.0, while a forced update, a manual check, or a
        // skip of 1.8.9 still prompts, as the next three rows show.
        QTest::newRow("silent, skipped version") << true << QStringLiteral("1.9.0") << offered << false << none << false;
        QTest::newRow("silent, skipped but forced") << true << QStringLiteral("1.9.0") << forced << true << none << false;
        QTest::newRow("manual, skipped version") << false << QStringLiteral("1.9.0") << offered << true << none << false;
        QTest::newRow("silent, an older version skipped") << true << QStringLiteral("1.8.9") << offered << true << none << false;
        QTest::newRow("manual, server error") << false << QString() << Reply::json("{\"msg\":\"服务异常\"}", 500) << false
                                              << std::optional<QString>(QStringLiteral("服务异常")) << true;
        QTest::newRow("silent, server error") << true << QString() << Reply::json("{\"msg\":\"服务异常\"}", 500) << false << none << false;
        QTest::newRow("manual, lost sign-in") << false << QString() << Reply::redirect("/admin/login") << false
                                              << std::optional<QString>(QStringLiteral("登录已失效，请重新登录")) << true;
        // No text but failed = true: a note is expected, with its wording left open.
        QTest::newRow("manual, transfer failure") << false << QString() << Reply::drop() << false
                                                  << std::optional<QString>() << true;
        QTest::newRow("silent, lost sign-in") << true << QString() << Reply::redirect("/admin/login") << false << none << false;
        // clang-format on
    }

    void updateCheck()
    {
        QFETCH(bool, silent);
        QFETCH(QString, skipped);
        QFETCH(Reply, reply);
        QFETCH(bool, prompt);
        QFETCH(std::optional<QString>, text);
        QFETCH(bool, failed);
        if (!skipped.isEmpty())
            m_defaults->setString(QString::fromLatin1(SessionStore::SkipUpdateKey), skipped);
        answer("/api/desktop/check-update", reply);
        auto store = makeStore();
        // The notifier is shared by the whole process; a new spy for each row starts its count at
        // zero.
        QSignalSpy expired(&Notifications::instance(), &Notifications::sessionExpired);
        QStringList seen;
        // Records both flags at the moment of the signal, since their final values would not show
        // the order in which they changed.
        connect(store.get(), &SessionStore::pendingUpdateChanged, this, [&] {
            seen.append(
                QStringLiteral("pending:%1,checking:%2").arg(store->hasPendingUpdate()).arg(store->checkingUpdate()));
        });

        const std::optional<UpdateCheckNote> note = runTask(store->checkForUpdate(silent));
        if (text)
            QCOMPARE(note ? std::optional<QString>(note->text) : std::nullopt, text);
        else if (failed) // a transfer failure: the platform's words, whatever they are
            QVERIFY(note && !note->text.isEmpty());
        else
            QVERIFY(!note);
        // A missing note counts as not failed.
        QCOMPARE(note && note->failed, failed);
        QCOMPARE(store->hasPendingUpdate(), prompt);
        QCOMPARE(store->pendingUpdateValue().isValid(), prompt);
        if (prompt) {
            QCOMPARE(store->pendingUpdate()->latestVersion, QStringLiteral("1.9.0"));
            QCOMPARE(store->pendingUpdateValue().value<AppUpdateInfo>().latestVersion, QStringLiteral("1.9.0"));
            // Exactly one signal, sent once the check is already marked as finished, so a listener
            // never sees a prompt while checking is still on.
            QCOMPARE(seen, QStringList({QStringLiteral("pending:1,checking:0")}));
        }
        QVERIFY(!store->checkingUpdate());
        QCOMPARE(expired.size(), 0); // the update check never ends the session
    }

    void overlappingUpdateChecks()
    {
        // The delay keeps the first check in flight while the second is started.
        answer("/api/desktop/check-update", Reply::json(updateJson(false, false, "1.8.1")).after(300));
        auto store = makeStore();
        QSignalSpy checking(store.get(), &SessionStore::checkingUpdateChanged);
        auto first = store->checkForUpdate(false);
        // Already true before runTask is called: the check starts when it is called, not when it
        // is awaited.
        QVERIFY(store->checkingUpdate());
        auto second = store->checkForUpdate(false);
        // A check made while another is running returns no note and sends no request, even when it
        // is a manual one.
        QVERIFY(!runTask(std::move(second), 1)); // at once
        QCOMPARE(runTask(std::move(first)),
                 std::optional<UpdateCheckNote>(UpdateCheckNote{QStringLiteral("当前已是最新版本 v1.8.1")}));
        QCOMPARE(requestsFor("/api/desktop/check-update"), 1);
        // One change to true and one to false, both from the first check.
        QCOMPARE(checking.size(), 2);
        QVERIFY(!store->checkingUpdate());
    }

    void skipAndDismiss()
    {
        auto store = makeStore();
        answer("/api/desktop/check-update", Reply::json(updateJson(true, false, "1.9.0")));
        runTask(store->checkForUpdate(true));
        QVERIFY(store->hasPendingUpdate());
        store->dismissUpdatePrompt();
        QVERIFY(!store->hasPendingUpdate());
        // Dismissing clears the prompt in memory and writes nothing to the defaults, which is why
        // the next silent check offers 1.9.0 again.
        QCOMPARE(m_defaults->string(QString::fromLatin1(SessionStore::SkipUpdateKey)), std::optional<QString>());

        runTask(store->checkForUpdate(true)); // dismissed is not skipped: offered again
        QVERIFY(store->hasPendingUpdate());
        store->skipUpdateVersion(QStringLiteral("1.9.0"));
        QVERIFY(!store->hasPendingUpdate());
        QCOMPARE(m_defaults->string(QString::fromLatin1(SessionStore::SkipUpdateKey)),
                 std::optional<QString>(QStringLiteral("1.9.0")));
        // The same offer is now held back by the stored skip.
        runTask(store->checkForUpdate(true));
        QVERIFY(!store->hasPendingUpdate());

        // 2.0.0 differs from the skipped 1.9.0 and is forced as well, so it prompts and cannot be
        // dismissed.
        answer("/api/desktop/check-update", Reply::json(updateJson(true, true, "2.0.0")));
        runTask(store->checkForUpdate(true));
        store->dismissUpdatePrompt();
        QVERIFY(store->hasPendingUpdate()); // a forced update stays
    }

    void destroyedWhileBootstrapping()
    {
        // Holds the session probe open long enough for the store to be destroyed during it.
        answer("/admin/custom_dashboard/data", Reply::json("{}").after(200));
        auto store = makeStore();
        auto running = store->bootstrap();
        // Waits until the probe has reached the server, so that bootstrap is suspended on its
        // answer when the store goes.
        QVERIFY(m_server->waitForRequests(1));
        store.reset();
        // The task outlives its store and must still finish, without touching it. No update check
        // may follow, although the probe's answer would mean signed in.
        runTask(std::move(running));
        QCOMPARE(requestsFor("/api/desktop/check-update"), 0);
    }
};

// Runs on a QCoreApplication: the event loop that networking and signals need, without a display.
// The moc include below is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSessionStore)
#include "tst_sessionstore.moc"
