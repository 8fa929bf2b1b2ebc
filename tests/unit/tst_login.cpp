/*
 * Drives APIClient's sign-in and update check against a scripted TLS server and inspects both what
 * the client sends and what it makes of the replies. A sign-in first fetches a public key, then
 * posts a form holding the password encrypted with that key, and after a success fetches a CSRF
 * token. Tests queue replies in exactly that order, and requests beyond the queue fall to the
 * server's handler. Each test and data row gets a new server, client and keychain service, while
 * one RSA key pair serves the whole run.
 */
#include "APIClient.h"
#include "Crypto.h"
#include "DashboardModels.h"
#include "DeviceIdentity.h"
#include "FormFields.h"
#include "RunTask.h"
#include "TestRsaKey.h"
#include "TlsTestServer.h"

#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include <memory>

// Lets optional texts and scripted replies serve as column types, so that addColumn and QFETCH can
// carry them from the data rows into the tests.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(Reply)

namespace {

// Builds the JSON body of the public key reply. The DER bytes go in as base64, and keyId comes
// back in the form's rsa_key_id field, so a test can tell which key the client used.
QByteArray envelope(const QByteArray &spki, const QByteArray &keyId = "k-1")
{
    return QJsonDocument(QJsonObject{{QStringLiteral("key_id"), QString::fromLatin1(keyId)},
                                     {QStringLiteral("alg"), QStringLiteral("RSA-OAEP-256")},
                                     {QStringLiteral("spki_b64"), QString::fromLatin1(spki.toBase64())}})
        .toJson(QJsonDocument::Compact);
}

/// The kind of error a task threw: "crypto:<text>" or "api:<text>", "" when it succeeded.
template<typename T> QString failureOf(QCoro::Task<T> task)
{
    // The prefix tells the two error types apart even where their texts might agree. Other
    // exceptions pass through to the caller. A refused sign-in throws nothing, so it also gives ""
    // here: callers that care about refusal must look at the LoginResult instead.
    try {
        runTask(std::move(task));
    } catch (const CryptoError &e) {
        return QStringLiteral("crypto:") + e.errorDescription();
    } catch (const APIError &e) {
        return QStringLiteral("api:") + e.errorDescription();
    }
    return QString();
}

} // namespace

/// The sign-in against the scripted TLS server, which decrypts the password with its private key.
class TestLogin : public QObject
{
    Q_OBJECT

private:
    // Created once with the test object and shared by all tests; only its public half is sent to
    // the client, and decrypt() opens what comes back.
    TestRsaKey m_key;
    std::unique_ptr<TlsTestServer> m_server;
    std::unique_ptr<APIClient> m_client;
    // The keychain service of the current test, kept so that a test can open the same store the
    // client writes to.
    QString m_service;

    // Scripts one whole sign-in. The order matters: the first queued reply answers the key request
    // and the second the form post, so call this right before login() with nothing else left in
    // the queue.
    void answerKeyAndLogin(const Reply &loginReply)
    {
        m_server->enqueue(Reply::json(envelope(m_key.spkiDER())));
        m_server->enqueue(loginReply);
    }

    // The first recorded post to the sign-in path. With none recorded, value(0) gives a default
    // RecordedRequest whose method is empty, which the tests use to check that no form was sent.
    // After a second sign-in it still returns the first one unless the requests were cleared in
    // between.
    RecordedRequest loginRequest() const { return m_server->requestsTo("/admin/login").value(0); }

private Q_SLOTS:
    // A failure here makes Qt Test skip the test functions, so a broken key shows up once and not
    // as a string of sign-in failures.
    void initTestCase() { QVERIFY(m_key.isValid()); }

    // Runs before every test function and again before every data row, so no reply, request or
    // cached token carries over.
    void init()
    {
        m_server = std::make_unique<TlsTestServer>();
        QVERIFY2(m_server->isReady(), qPrintable(m_server->errorText()));
        // CSRF pages and anything else unscripted: no token there.
        m_server->setHandler([](const RecordedRequest &) { return Reply::html("<html></html>"); });
        Settings settings = testSettings(*m_server);
        // A random service name per test keeps the stored install id of one test out of the next,
        // so each starts like a new install.
        m_service = QStringLiteral("com.vantrel.test.login.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        settings.keychainService = m_service;
        m_client = std::make_unique<APIClient>(settings);
    }

    void cleanup()
    {
        // The client goes before the server its settings point to, the reverse of the order in
        // init().
        m_client.reset();
        m_server.reset();
    }

    void passwordTravelsEncryptedInThePayload_data()
    {
        QTest::addColumn<QString>("password");
        // clang-format off
        QTest::newRow("plain") << QStringLiteral("secret123");
        // Characters that JSON must escape: sent raw, they would end the string early or make the
        // payload invalid.
        QTest::newRow("quote, backslash, line break") << QStringLiteral("a\"b\\c\nd");
        QTest::newRow("Chinese and blanks") << QStringLiteral(" 密码 \t");
        QTest::newRow("empty") << QString();
        // clang-format on
    }

    void passwordTravelsEncryptedInThePayload()
    {
        QFETCH(QString, password);
        answerKeyAndLogin(Reply::redirect("/admin/"));
        // The clock is read on both sides of the sign-in, because the payload's timestamp can only
        // be checked as lying between the two, both ends included.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const LoginResult result = runTask(m_client->login(QStringLiteral("admin"), password));
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QVERIFY(result.success);

        const QList<RecordedRequest> requests = m_server->requests();
        // At least two, not exactly two: the successful sign-in goes on to fetch a CSRF token. The
        // check also guards the at(0) and at(1) below.
        QVERIFY(requests.size() >= 2);
        QCOMPARE(requests.at(0).method, QByteArray("GET"));
        QCOMPARE(requests.at(0).path(), QByteArray("/security/public-key"));
        QCOMPARE(requests.at(1).method, QByteArray("POST"));
        QCOMPARE(requests.at(1).path(), QByteArray("/admin/login"));

        const QMap<QString, QString> fields = formFields(requests.at(1).body);
        // QMap returns its keys sorted, so the expected list is alphabetical. Comparing the full
        // list catches a missing field as well as an extra one.
        QCOMPARE(fields.keys(),
                 QStringList({QStringLiteral("device_fp"), QStringLiteral("password"), QStringLiteral("password_enc"),
                              QStringLiteral("remember_me"), QStringLiteral("rsa_key_id"),
                              QStringLiteral("turnstile_token"), QStringLiteral("username")}));
        QCOMPARE(fields.value(QStringLiteral("username")), QStringLiteral("admin"));
        // The plain field is present, as the key list above shows, but empty: the password itself
        // travels only in password_enc.
        QCOMPARE(fields.value(QStringLiteral("password")), QString());
        QCOMPARE(fields.value(QStringLiteral("rsa_key_id")), QStringLiteral("k-1"));
        QCOMPARE(fields.value(QStringLiteral("turnstile_token")), QString());
        QCOMPARE(fields.value(QStringLiteral("remember_me")), QStringLiteral("1"));

        // Standard base64 in one line; the private key opens it.
        const QString encoded = fields.value(QStringLiteral("password_enc"));
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9+/]+=*$")).match(encoded).hasMatch());
        const std::optional<QByteArray> payload = m_key.decrypt(QByteArray::fromBase64(encoded.toLatin1()));
        QVERIFY(payload);

        // Exactly {"p":<password as a JSON string>,"ts":<whole seconds>}, nothing else.
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^\\{\"p\":(.*),\"ts\":(\\d+)\\}$"),
                                                                 QRegularExpression::DotMatchesEverythingOption)
                                                  .match(QString::fromUtf8(*payload));
        QVERIFY2(match.hasMatch(), payload->constData());
        // The captured part includes the surrounding quotes, so an empty password is expected as
        // two quote characters and not as nothing.
        QCOMPARE(match.captured(1), APIClient::jsonEscape(password));
        const qint64 ts = match.captured(2).toLongLong();
        QVERIFY(ts >= before && ts <= after);
        // Parsing the payload as well proves that the escaped text decodes back to the password
        // typed, which comparing two escaped texts alone would not.
        const QJsonObject parsed = QJsonDocument::fromJson(*payload).object();
        QCOMPARE(parsed.value(QLatin1String("p")).toString(), password);
    }

    // Signs in twice with different passwords and expects the same 64 hex digits, so the
    // fingerprint can't depend on the password.
    void fingerprintIsStablePerInstall()
    {
        answerKeyAndLogin(Reply::redirect("/admin/"));
        runTask(m_client->login(QStringLiteral("admin"), QStringLiteral("x")));
        const QString first = formFields(loginRequest().body).value(QStringLiteral("device_fp"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(first).hasMatch());

        // Made on the first sign-in of the install and stored in secure storage.
        const KeychainStore keychain(m_service);
        QVERIFY(runTask(keychain.read(QString::fromLatin1(DeviceIdentity::InstallIdItem))));
        // A separate DeviceIdentity on the same store computes the same value, so the fingerprint
        // follows from what is stored and not from state held in the client.
        QCOMPARE(first, runTask(DeviceIdentity(keychain).fingerprint()));

        // Without this, loginRequest() would return the first sign-in again and the comparison
        // below would hold trivially.
        m_server->clearRequests();
        answerKeyAndLogin(Reply::redirect("/admin/"));
        runTask(m_client->login(QStringLiteral("admin"), QStringLiteral("y")));
        QCOMPARE(formFields(loginRequest().body).value(QStringLiteral("device_fp")), first);
    }

    void replyDecidesSuccess_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("success");
        // Three cases: no value on success, an empty text for a refusal that gives no reason, and
        // otherwise the reason to show.
        QTest::addColumn<std::optional<QString>>("message");

        const std::optional<QString> none;
        const auto text = [](const char *t) { return std::optional<QString>(QString::fromUtf8(t)); };
        // A redirect's body is the server's note on the move, never a reason.
        const auto saying = [](Reply reply, const QByteArray &contentType, const QByteArray &body) {
            reply.withHeader("Content-Type", contentType);
            reply.body = body;
            return reply;
        };
        // clang-format off
        QTest::newRow("302 to /admin/") << Reply::redirect("/admin/") << true << none;
        // An absolute Location counts by its path, here /admin/index.
        QTest::newRow("302 to an absolute admin page") << Reply::redirect("https://x.example/admin/index") << true << none;
        // Lying under /admin is not enough: being sent back to the sign-in page means the sign-in
        // was refused.
        QTest::newRow("302 to the sign-in page under /admin")
            << Reply::redirect("/admin/login?next=%2Fadmin%2F") << false << text("");
        QTest::newRow("302 elsewhere") << Reply::redirect("/dashboard") << false << text("");
        QTest::newRow("302 without Location") << Reply::empty(302) << false << text("");
        // The target is the accepted one, so this row and the next pin down the status: only a 302
        // counts as success.
        QTest::newRow("301 to /admin/") << Reply::redirect("/admin/", 301) << false << text("");
        QTest::newRow("303 to /admin/") << Reply::redirect("/admin/", 303) << false << text("");
        QTest::newRow("302 elsewhere saying moved") << saying(Reply::redirect("/dashboard"), "text/plain", "moved") << false << text("");
        QTest::newRow("302 to the sign-in page with a page")
            << saying(Reply::redirect("/admin/login"), "text/html", "<html><body><h1>Redirecting...</h1></body></html>") << false << text("");
        QTest::newRow("301 to /admin/ with JSON") << saying(Reply::redirect("/admin/", 301), "application/json", "{\"msg\":\"moved\"}")
                                                  << false << text("");
        // A 200 is a refusal too, since the form was shown again. The reason is the text of the
        // alert element, without the page's heading.
        QTest::newRow("200 sign-in page with an alert")
            << Reply::html("<html><h1>登录</h1><div class=\"alert alert-danger\">用户名或密码错误</div></html>") << false
            << text("用户名或密码错误");
        QTest::newRow("JSON refusal") << Reply::json("{\"msg\":\"验证失败\"}", 400) << false << text("验证失败");
        // The lost-sign-in check is off for the sign-in form: a 401 is a refusal, not an expired session.
        QTest::newRow("401") << Reply::json("{\"error\":\"unauthorized\"}", 401) << false << text("unauthorized");
        // clang-format on
    }

    void replyDecidesSuccess()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, success);
        QFETCH(std::optional<QString>, message);
        answerKeyAndLogin(reply);
        const LoginResult result = runTask(m_client->login(QStringLiteral("admin"), QStringLiteral("pw")));
        QCOMPARE(result.success, success);
        // An empty optional differs from one holding "", so this also checks that a refusal
        // without a reason is not reported like a success.
        QCOMPARE(result.message, message);
        // A refusal ends there; a success fetches a fresh CSRF token (here from the pages).
        const bool fetchedToken = m_server->requestCount() > 2;
        // The key request and the form post make two requests; a third can only be the token
        // fetch.
        QCOMPARE(fetchedToken, success);
    }

    void successDropsTheOldCsrfToken()
    {
        // A token cached before the sign-in belongs to the old session.
        m_server->enqueue(Reply::html("<meta name=\"csrf-token\" content=\"old-token\">"));
        // Fills the client's token cache from the page, which gives the sign-in below something to
        // drop.
        QCOMPARE(runTask(m_client->csrfToken()), QStringLiteral("old-token"));

        answerKeyAndLogin(Reply::redirect("/admin/").withCookie("csrf_token=new-token; Path=/; Secure"));
        QVERIFY(runTask(m_client->login(QStringLiteral("admin"), QStringLiteral("pw"))).success);
        // The default handler's pages hold no token, so the new value can only come from the
        // cookie set by the sign-in reply.
        QCOMPARE(runTask(m_client->csrfToken()), QStringLiteral("new-token"));
    }

    void failedTokenFetchKeepsTheSuccess()
    {
        answerKeyAndLogin(Reply::redirect("/admin/"));
        // The two queued replies are still served first, so the 500 meets only the token fetch
        // that follows the accepted form.
        m_server->setHandler([](const RecordedRequest &) { return Reply::text("down", 500); });
        QVERIFY(runTask(m_client->login(QStringLiteral("admin"), QStringLiteral("pw"))).success);
    }

    // Failures come from two stages. JSON of the wrong shape is an API error, raised before the
    // key is looked at; a proper envelope whose text yields no key is a crypto error. The alg
    // field may be missing, null or any string, but not a number.
    void keyEnvelopeIsReadStrictly_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure"); // "" when the sign-in goes on to the form

        const QByteArray spki = m_key.spkiDER().toBase64();
        const QString badEnvelope = QStringLiteral("api:数据解析失败：公钥响应格式异常");
        const QString malformed = QStringLiteral("crypto:公钥格式解析失败");
        // clang-format off
        QTest::newRow("complete") << QByteArray("{\"key_id\":\"k\",\"alg\":\"x\",\"spki_b64\":\"" + spki + "\"}") << QString();
        QTest::newRow("without alg") << QByteArray("{\"key_id\":\"k\",\"spki_b64\":\"" + spki + "\"}") << QString();
        QTest::newRow("alg null") << QByteArray("{\"key_id\":\"k\",\"alg\":null,\"spki_b64\":\"" + spki + "\"}") << QString();
        // clang-format on
        QByteArray wrapped;
        // Cuts the base64 into pieces of 64 characters, the last one shorter, each followed by an
        // escaped CR LF and a blank. After JSON decoding these are real line breaks and blanks
        // inside the text, which the client has to skip.
        for (qsizetype i = 0; i < spki.size(); i += 64)
            wrapped += spki.mid(i, 64) + "\\r\\n ";
        // clang-format off
        QTest::newRow("base64 over several lines") << QByteArray("{\"key_id\":\"k\",\"spki_b64\":\"" + wrapped + "\"}") << QString();

        QTest::newRow("without spki_b64") << QByteArray("{\"key_id\":\"k\"}") << badEnvelope;
        QTest::newRow("key_id a number") << QByteArray("{\"key_id\":7,\"spki_b64\":\"" + spki + "\"}") << badEnvelope;
        QTest::newRow("alg a number") << QByteArray("{\"key_id\":\"k\",\"alg\":1,\"spki_b64\":\"" + spki + "\"}") << badEnvelope;
        QTest::newRow("a list") << QByteArray("[]") << badEnvelope;
        QTest::newRow("a page") << QByteArray("<html></html>") << badEnvelope;
        // Three characters fall short of a base64 group of four.
        QTest::newRow("not base64") << QByteArray("{\"key_id\":\"k\",\"spki_b64\":\"abc\"}") << malformed;
        QTest::newRow("base64 but no key") << QByteArray("{\"key_id\":\"k\",\"spki_b64\":\"AAAA\"}") << malformed;
        // clang-format on
    }

    void keyEnvelopeIsReadStrictly()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        m_server->enqueue(Reply::json(body));
        m_server->enqueue(Reply::redirect("/admin/"));
        // For the good rows the queued redirect to /admin/ completes the sign-in, so failureOf
        // gives "".
        QCOMPARE(failureOf(m_client->login(QStringLiteral("admin"), QStringLiteral("pw"))), failure);
        QCOMPARE(loginRequest().method.isEmpty(), !failure.isEmpty()); // nothing is posted after a failure
    }

    void keyRequestErrorsPassThrough()
    {
        m_server->enqueue(Reply::json("{\"msg\":\"维护中\"}", 503));
        QCOMPARE(failureOf(m_client->login(QStringLiteral("admin"), QStringLiteral("pw"))),
                 QStringLiteral("api:维护中"));
        // On the key request, unlike on the form itself, a redirect to the sign-in page is
        // reported as a lost session.
        m_server->enqueue(Reply::redirect("/admin/login"));
        QCOMPARE(failureOf(m_client->login(QStringLiteral("admin"), QStringLiteral("pw"))),
                 QStringLiteral("api:登录已失效，请重新登录"));
        // Covers both attempts above: each ended at the key request, which is why one queued reply
        // was enough for each.
        QVERIFY(loginRequest().method.isEmpty());
    }

    // The limit is 256 - 2 * 32 - 2 = 190 bytes. The 24 fixed bytes are the braces, names, quotes
    // and separators plus a ten-digit timestamp, which leaves 190 - 24 = 166 for the password as
    // escaped.
    void passwordLongerThanTheKeyAllowsFails_data()
    {
        // The payload is 24 bytes plus the escaped password; OAEP-SHA256 with 2048 bits takes 190.
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("fits");
        // clang-format off
        QTest::newRow("166 bytes") << QString(166, u'a') << true;
        QTest::newRow("167 bytes") << QString(167, u'a') << false;
        // Escaping doubles each quote, so 83 quotes fill the 166 bytes exactly and 84 exceed them:
        // length counts after escaping, not as typed.
        QTest::newRow("83 quotes, 166 escaped") << QString(83, u'"') << true;
        QTest::newRow("84 quotes, 168 escaped") << QString(84, u'"') << false;
        // clang-format on
    }

    void passwordLongerThanTheKeyAllowsFails()
    {
        QFETCH(QString, password);
        QFETCH(bool, fits);
        answerKeyAndLogin(Reply::redirect("/admin/"));
        QCOMPARE(failureOf(m_client->login(QStringLiteral("admin"), password)),
                 fits ? QString() : QStringLiteral("crypto:密码加密失败 (-1)"));
        // Encryption comes before the post, so a password that is too long never leads to a form
        // being sent.
        QCOMPARE(loginRequest().method.isEmpty(), !fits);
    }

    void updateCheckAsksWithVersionAndClient()
    {
        m_server->enqueue(Reply::json(
            "{\"has_update\":true,\"force_update\":false,\"latest_version\":\"1.9.0\",\"update_url\":\"/dl\"}"));
        // The blank in the version must be encoded for the query and come back unchanged when
        // decoded below. No sign-in precedes the check.
        const AppUpdateInfo info = runTask(m_client->checkAppUpdate(QStringLiteral("1.8.1 beta")));
        QVERIFY(info.hasUpdate);
        QCOMPARE(info.latestVersion, QStringLiteral("1.9.0"));
        const RecordedRequest request = m_server->lastRequest();
        QCOMPARE(request.path(), QByteArray("/api/desktop/check-update"));
        QUrlQuery query(QString::fromLatin1(request.query()));
        QCOMPARE(query.queryItemValue(QStringLiteral("current_version"), QUrl::FullyDecoded),
                 QStringLiteral("1.8.1 beta"));
        QCOMPARE(query.queryItemValue(QStringLiteral("client")), QStringLiteral("ios"));
        // Rules out further parameters, which the two value checks above would not notice.
        QCOMPARE(query.queryItems().size(), 2);
    }
};

// Supplies a main() with a QCoreApplication, whose event loop the network code needs, without a
// GUI. The moc file is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
