// Sign-in, session, CSRF and role enforcement of the local back end, over real TLS.

#include "DevBackendFixture.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <openssl/evp.h>
#include <openssl/x509.h>

using namespace harness;

// Checks a running back end from outside, over HTTPS, for sign-in, session, CSRF token, role and
// logging behaviour. initTestCase starts one server that nearly all tests share, and each test
// talks to it through Client objects of its own, so cookies never mix while accounts, sessions and
// the offered update mode carry over from test to test. A test that bans an account or switches
// the update mode therefore has to put it back. Functions ending in _data supply the rows for the
// test of the same name. Throughout, a missing session shows as 302 on /admin/ paths and as 401 on
// API paths.
class DevBackendAuthTest : public QObject
{
    Q_OBJECT

private:
    // The tests lean on each of these arguments: the hooks open the /__test/ paths, root is the
    // super-administrator, and the single permission given to sub decides its rows in
    // rolesAndPermissions. The quotation mark and backslash in root's password are deliberate,
    // since they must survive the command line, the JSON payload and the start-up text.
    Fixture m_fx{{QStringLiteral("--test-hooks"), QStringLiteral("--admin"), QStringLiteral("root:Pa\"ss\\w0rd"),
                  QStringLiteral("--sub-permissions"), QStringLiteral("card_view_all")}};

    // Returns the token from a page's meta tag, or an empty array when the page has none, because
    // captured(1) of a failed match is empty. csrfTokenOnPagesMatchesCookie uses both outcomes.
    QByteArray metaToken(const Reply &page)
    {
        // [^>]* keeps the match inside one tag. The name attribute has to come before content, so
        // a page that writes them the other way round counts as having no token.
        static const QRegularExpression meta(QStringLiteral("<meta[^>]*name=\"csrf-token\"[^>]*content=\"([^\"]+)\""),
                                             QRegularExpression::CaseInsensitiveOption);
        return meta.match(page.text()).captured(1).toLatin1();
    }

private slots:
    void initTestCase()
    {
        // When this fails, Qt Test runs none of the test functions, so they may take a listening
        // server for granted.
        QVERIFY(m_fx.start());
        // The start-up text lists accounts as "user / password". Finding root there unescaped
        // shows the argument arrived intact, and finding vendor shows that --admin does not
        // replace the other seeded accounts.
        QVERIFY(m_fx.backend.stdoutText().contains(QStringLiteral("root / Pa\"ss\\w0rd")));
        QVERIFY(m_fx.backend.stdoutText().contains(QStringLiteral("vendor / vendor123")));
    }

    void publicKeyIsAnRsa2048Spki()
    {
        Client c(m_fx.backend);
        const Reply r = c.get(QStringLiteral("/security/public-key"));
        QCOMPARE(r.status, 200);
        const QJsonObject o = r.json();
        QVERIFY(!o.value(QStringLiteral("key_id")).toString().isEmpty());
        const QByteArray der = QByteArray::fromBase64(o.value(QStringLiteral("spki_b64")).toString().toLatin1());
        // d2i_PUBKEY moves the pointer it is given past the bytes it has read, so it gets this
        // copy and der keeps its own start. der must stay alive until the call is done.
        const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
        EVP_PKEY *key = d2i_PUBKEY(nullptr, &p, long(der.size()));
        QVERIFY(key);
        // A 2048-bit key makes ciphertexts of 2048 / 8 = 256 bytes, the length the "garbage" case
        // in refusedSignIns imitates.
        QCOMPARE(EVP_PKEY_get_bits(key), 2048);
        QCOMPARE(EVP_PKEY_get_base_id(key), EVP_PKEY_RSA);
        EVP_PKEY_free(key);
    }

    void signInSetsSessionAndCsrfCookies()
    {
        Client c(m_fx.backend);
        // A password with a quotation mark and a backslash travels escaped inside the payload.
        const Reply r = c.signIn(QStringLiteral("root"), QStringLiteral("Pa\"ss\\w0rd"));
        // A redirect is the sign of success here; a refused sign-in answers 200 or 400 with the
        // form page instead, as refusedSignIns shows.
        QCOMPARE(r.status, 302);
        QCOMPARE(r.header("Location"), QByteArray("/admin/"));
        bool sessionSeen = false;
        bool csrfSeen = false;
        for (const QByteArray &line : r.setCookies()) {
            if (line.startsWith("session=")) {
                sessionSeen = true;
                QVERIFY(line.contains("Secure"));
                QVERIFY(line.contains("HttpOnly"));
                QVERIFY(line.contains("SameSite=Lax"));
            } else if (line.startsWith("csrf_token=")) {
                csrfSeen = true;
                QVERIFY(line.contains("Secure"));
            }
        }
        // Without these flags the loop would also pass on a reply that sets no cookies, since its
        // checks run only for lines that are present.
        QVERIFY(sessionSeen && csrfSeen);
        // One session has to open both an administration path and an API path. The role confirms
        // that the account given with --admin is the super-administrator.
        QCOMPARE(c.get(QStringLiteral("/admin/custom_dashboard/data")).status, 200);
        QCOMPARE(c.get(QStringLiteral("/api/desktop/me")).json().value(QStringLiteral("role")).toString(),
                 QStringLiteral("superadmin"));
    }

    void refusedSignIns_data()
    {
        // case_ selects the branch in refusedSignIns. A new value needs its own branch there: an
        // unknown one falls through to the untouched, valid form, which signs in with 302 and
        // fails the status check.
        QTest::addColumn<QString>("case_");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("alert");
        // clang-format off
        QTest::newRow("wrong password") << "wrong-password" << 200 << "用户名或密码错误";
        // Same status and text as for a wrong password, so the answer does not reveal whether the
        // user name exists.
        QTest::newRow("unknown user") << "unknown-user" << 200 << "用户名或密码错误";
        QTest::newRow("stale time stamp") << "stale" << 400 << "登录请求已过期，请校准设备时间后重试";
        QTest::newRow("future time stamp") << "future" << 400 << "登录请求已过期，请校准设备时间后重试";
        QTest::newRow("other key id") << "key-id" << 400 << "登录密钥已更新，请刷新页面后重试";
        QTest::newRow("fingerprint in capitals") << "fp-upper" << 400 << "设备指纹格式错误";
        QTest::newRow("short fingerprint") << "fp-short" << 400 << "设备指纹格式错误";
        QTest::newRow("ciphertext of another key") << "garbage" << 400 << "密码解密失败，请刷新页面后重试";
        QTest::newRow("not base64") << "not-base64" << 400 << "密码密文格式错误";
        QTest::newRow("payload not JSON") << "not-json" << 400 << "密码载荷格式错误";
        QTest::newRow("plain password only") << "plain" << 400 << "请使用加密方式提交密码";
        // clang-format on
    }

    void refusedSignIns()
    {
        QFETCH(QString, case_);
        QFETCH(int, status);
        QFETCH(QString, alert);
        Client c(m_fx.backend);
        Reply r;
        if (case_ == QLatin1String("wrong-password")) {
            r = c.signIn(QStringLiteral("vendor"), QStringLiteral("vendor124"));
        } else if (case_ == QLatin1String("unknown-user")) {
            r = c.signIn(QStringLiteral("nobody"), QStringLiteral("vendor123"));
        } else if (case_ == QLatin1String("stale")) {
            // Shifts the payload's time stamp by -400, and the next case by +400. Both must fall
            // outside the accepted window, so widening that window to 400 or more breaks these two
            // rows.
            r = c.signIn(QStringLiteral("vendor"), QStringLiteral("vendor123"), -400);
        } else if (case_ == QLatin1String("future")) {
            r = c.signIn(QStringLiteral("vendor"), QStringLiteral("vendor123"), 400);
        } else {
            // signIn only sends well-formed requests, so the remaining cases build the form by
            // hand. Everything starts out valid and one thing is then spoiled, which ties the
            // expected alert to that one thing.
            const QJsonObject env = c.get(QStringLiteral("/security/public-key")).json();
            const QByteArray spki = QByteArray::fromBase64(env.value(QStringLiteral("spki_b64")).toString().toLatin1());
            // The time stamp is taken at the moment of the request, so that an expired payload
            // cannot be the cause of the refusal.
            const QByteArray good = "{\"p\":\"vendor123\",\"ts\":"
                                    + QByteArray::number(QDateTime::currentSecsSinceEpoch()) + "}";
            QString enc = QString::fromLatin1(oaepEncrypt(spki, good).toBase64());
            QString keyId = env.value(QStringLiteral("key_id")).toString();
            QString fp = deviceFingerprint();
            QString plain;
            // Each branch is meant to fail at a different check. 256 bytes of 'A' decode from
            // base64 and have the length of a real ciphertext, so only decryption can reject them;
            // "@@@@" already fails as base64; "not-json" decrypts properly but yields bare text.
            // chop(1) leaves 63 of the 64 digits, and toUpper changes the fingerprint only if it
            // contains a letter from a to f.
            if (case_ == QLatin1String("key-id"))
                keyId += QLatin1Char('x');
            else if (case_ == QLatin1String("fp-upper"))
                fp = fp.toUpper();
            else if (case_ == QLatin1String("fp-short"))
                fp.chop(1);
            else if (case_ == QLatin1String("garbage"))
                enc = QString::fromLatin1(QByteArray(256, 'A').toBase64());
            else if (case_ == QLatin1String("not-base64"))
                enc = QStringLiteral("@@@@");
            else if (case_ == QLatin1String("not-json"))
                enc = QString::fromLatin1(oaepEncrypt(spki, "vendor123").toBase64());
            else if (case_ == QLatin1String("plain")) {
                // The password itself is correct here. The refusal shows that the plain field is
                // no substitute for the encrypted one.
                enc.clear();
                plain = QStringLiteral("vendor123");
            }
            // The last argument leaves out csrf_token, because this client has no session yet and
            // the token cookie comes with signing in.
            r = c.postForm(QStringLiteral("/admin/login"),
                           {{QStringLiteral("username"), QStringLiteral("vendor")},
                            {QStringLiteral("password"), plain},
                            {QStringLiteral("password_enc"), enc},
                            {QStringLiteral("rsa_key_id"), keyId},
                            {QStringLiteral("device_fp"), fp},
                            {QStringLiteral("turnstile_token"), QString()},
                            {QStringLiteral("remember_me"), QStringLiteral("1")}},
                           false);
        }
        QCOMPARE(r.status, status);
        QVERIFY(r.header("Content-Type").startsWith("text/html"));
        // Matching the whole alert element, not just the status, tells the many 400 cases apart.
        // The page body is printed when it does not match.
        QVERIFY2(r.text().contains(QStringLiteral("<div class=\"alert alert-danger\">%1</div>").arg(alert)),
                 r.body.constData());
        // A refusal must set no cookie at all, and the request below confirms that the client
        // really is still signed out.
        QVERIFY(r.setCookies().isEmpty());
        QCOMPARE(c.get(QStringLiteral("/api/billing/status")).status, 401);
    }

    void withoutSessionAdminRedirectsAndApiAnswers401_data()
    {
        // location stays empty for the 401 rows. For the 302 rows it carries the requested path
        // percent-encoded in next, so /admin/ becomes %2Fadmin%2F.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location");
        // clang-format off
        QTest::newRow("card export") << QByteArray("GET") << "/admin/card/export/json" << 302
                                     << QByteArray("/admin/login?next=%2Fadmin%2Fcard%2Fexport%2Fjson");
        QTest::newRow("admin home") << QByteArray("GET") << "/admin/" << 302 << QByteArray("/admin/login?next=%2Fadmin%2F");
        // An unknown page redirects like a known one, so the session is checked before the page is
        // looked up. The "unknown api" row expects the same order with 401 in place of 404.
        QTest::newRow("unknown admin page") << QByteArray("GET") << "/admin/nothing" << 302
                                            << QByteArray("/admin/login?next=%2Fadmin%2Fnothing");
        QTest::newRow("card command") << QByteArray("POST") << "/admin/card/command" << 302
                                      << QByteArray("/admin/login?next=%2Fadmin%2Fcard%2Fcommand");
        QTest::newRow("billing status") << QByteArray("GET") << "/api/billing/status" << 401 << QByteArray();
        QTest::newRow("profile") << QByteArray("GET") << "/api/desktop/me" << 401 << QByteArray();
        // This path lies outside /api/ but is still answered with a 401 and a message, not with a
        // redirect.
        QTest::newRow("send code") << QByteArray("POST") << "/auth/custom/send-code" << 401 << QByteArray();
        QTest::newRow("unknown api") << QByteArray("GET") << "/api/nothing" << 401 << QByteArray();
        // clang-format on
    }

    void withoutSessionAdminRedirectsAndApiAnswers401()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        Client c(m_fx.backend);
        // An invented session value must be treated exactly like no session; a server that only
        // looked for the cookie's presence would fail every row.
        c.setCookie("session", "0123456789abcdef");
        const Reply r = c.send(method, path, {{"Content-Type", "application/json"}},
                               method == "GET" ? QByteArray() : "{}");
        QCOMPARE(r.status, status);
        QCOMPARE(r.header("Location"), location);
        if (status == 401)
            QCOMPARE(r.msg(), QStringLiteral("未登录或登录已过期"));
    }

    void logoutEndsTheSession()
    {
        Client c(m_fx.backend);
        QVERIFY(c.signInOk(accounts::vendor));
        // Saved before signing out, because the logout reply makes the client drop the cookie, as
        // the check below confirms.
        const QByteArray session = c.cookie("session");
        const Reply out = c.get(QStringLiteral("/admin/logout"));
        QCOMPARE(out.status, 302);
        QCOMPARE(out.header("Location"), QByteArray("/admin/login"));
        QVERIFY(c.cookie("session").isEmpty());
        // The old cookie no longer opens anything.
        c.setCookie("session", session);
        // Replaying the saved value proves that the session ended on the server and not merely in
        // the client's cookie store.
        QCOMPARE(c.get(QStringLiteral("/admin/custom_dashboard/data")).status, 302);
    }

    void csrfTokenOnPagesMatchesCookie()
    {
        Client c(m_fx.backend);
        QVERIFY(c.signInOk(accounts::vendor));
        // Needed before the loop: metaToken gives an empty result on a page without the tag, and
        // two empty values would compare equal.
        QVERIFY(!c.csrf().isEmpty());
        for (const QString &page : {QStringLiteral("/admin/billing_center"), QStringLiteral("/admin/card/batch_create"),
                                    QStringLiteral("/admin/card/import"), QStringLiteral("/admin/card/list")}) {
            const Reply r = c.get(page);
            QCOMPARE(r.status, 200);
            QCOMPARE(metaToken(r), c.csrf());
        }
        // The sign-in page carries none.
        QVERIFY(metaToken(c.get(QStringLiteral("/admin/login"))).isEmpty());
    }

    void writesWithoutTheTokenAreRefused()
    {
        Client c(m_fx.backend);
        QVERIFY(c.signInOk(accounts::vendor));
        const QJsonObject body{{QStringLiteral("title"), QStringLiteral("t")},
                               {QStringLiteral("content"), QStringLiteral("c")},
                               {QStringLiteral("is_active"), true}};
        // Three kinds of endpoint are tried without a token, and each refuses in its own format: a
        // JSON msg here, bare text for the delete, and an HTML alert for the form.
        Reply r = c.postJson(QStringLiteral("/admin/api/announcements/create"), body, false);
        QCOMPARE(r.status, 403);
        QCOMPARE(r.msg(), QStringLiteral("CSRF 校验失败"));
        // The real token with one character added must fail, which rules out a comparison that
        // looks only at the beginning.
        r = c.send("POST", QStringLiteral("/admin/api/announcements/create"),
                   {{"Content-Type", "application/json"}, {"X-CSRF-Token", c.csrf() + "0"}},
                   QJsonDocument(body).toJson());
        QCOMPARE(r.status, 403);
        r = c.del(QStringLiteral("/admin/software/delete?pks=4"), false);
        QCOMPARE(r.status, 403);
        QCOMPARE(r.text(), QStringLiteral("CSRF 校验失败")); // shown as it comes
        r = c.postForm(QStringLiteral("/admin/card/batch_create"), {{QStringLiteral("amount"), QStringLiteral("1")}},
                       false);
        QCOMPARE(r.status, 403);
        QVERIFY(r.text().contains(QStringLiteral("<div class=\"alert alert-danger\">CSRF 校验失败</div>")));
        // A token of another session is not this session's.
        Client other(m_fx.backend);
        // Signs in with the same account on purpose, so the refusal shows that a token belongs to
        // one session and not to the user.
        QVERIFY(other.signInOk(accounts::vendor));
        r = c.send("POST", QStringLiteral("/admin/api/announcements/create"),
                   {{"Content-Type", "application/json"}, {"X-CSRF-Token", other.csrf()}},
                   QJsonDocument(body).toJson());
        QCOMPARE(r.status, 403);
        // Nothing was created by the refused writes.
        const QJsonArray list = c.get(QStringLiteral("/admin/api/announcements")).jsonArray();
        for (const QJsonValue &v : list)
            QVERIFY(v.toObject().value(QStringLiteral("title")).toString() != QLatin1String("t"));
        // The same body passes once the token is sent, so the refusals above were due to the token
        // and not to the content.
        QCOMPARE(c.postJson(QStringLiteral("/admin/api/announcements/create"), body).status, 200);
    }

    void rolesAndPermissions_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        // Each of the five paths gives two rows, 403 for vendor and 200 for root, so the 403
        // cannot come from a path that is broken for everyone.
        for (const QString &path :
             {QStringLiteral("/api/desktop/users"), QStringLiteral("/api/desktop/monitor"),
              QStringLiteral("/api/desktop/orders/list"), QStringLiteral("/api/desktop/redemption/list"),
              QStringLiteral("/api/desktop/device-blacklist")}) {
            QTest::addRow("vendor %s", qPrintable(path)) << "vendor"
                                                         << "vendor123" << path << 403;
            QTest::addRow("superadmin %s", qPrintable(path)) << "root"
                                                             << "Pa\"ss\\w0rd" << path << 200;
        }
        // clang-format off
        QTest::newRow("sub security summary") << "sub" << "sub123" << "/admin/ban_center/data?hours=24" << 403;
        // The incident and summary rows refuse sub, while vendor may read the summary. The card
        // list row answers 200 because card_view_all was granted at start-up.
        QTest::newRow("sub incidents") << "sub" << "sub123" << "/admin/ban_center/incidents?page=1&size=20" << 403;
        QTest::newRow("vendor security summary") << "vendor" << "vendor123" << "/admin/ban_center/data?hours=24" << 200;
        QTest::newRow("sub card list") << "sub" << "sub123" << "/admin/card/export/json" << 200;
        QTest::newRow("sub sub-accounts") << "sub" << "sub123" << "/api/desktop/sub-accounts" << 403;
        // clang-format on
    }

    void rolesAndPermissions()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, path);
        QFETCH(int, status);
        Client c(m_fx.backend);
        QVERIFY(c.signInOk(user, password));
        const Reply r = c.get(path);
        QCOMPARE(r.status, status);
        if (status == 403)
            QVERIFY(!r.msg().isEmpty());
    }

    void testHookEndsSessionsFromOutside()
    {
        Client c(m_fx.backend);
        QVERIFY(c.signInOk(accounts::vendor));
        QCOMPARE(c.get(QStringLiteral("/api/billing/status")).status, 200);
        // Has no session and sends no token, so the hook must work without either.
        Client outsider(m_fx.backend);
        const Reply hook = outsider.send("POST", QStringLiteral("/__test/expire-sessions"),
                                         {{"Content-Type", "application/json"}}, "{\"username\":\"vendor\"}");
        QCOMPARE(hook.status, 200);
        // At least one and not exactly one, since earlier tests also signed in as vendor and their
        // sessions may still be open.
        QVERIFY(hook.json().value(QStringLiteral("expired")).toInt() >= 1);
        QCOMPARE(c.get(QStringLiteral("/api/billing/status")).status, 401);
        QCOMPARE(c.get(QStringLiteral("/admin/card/status_counts")).status, 302);
    }

    void bannedTenantIsSignedOutAndCannotSignIn()
    {
        Client admin(m_fx.backend);
        QVERIFY(admin.signInOk(QStringLiteral("root"), QStringLiteral("Pa\"ss\\w0rd")));
        Client vendor(m_fx.backend);
        QVERIFY(vendor.signInOk(accounts::vendor));
        Client sub(m_fx.backend);
        QVERIFY(sub.signInOk(accounts::sub));
        // Read before the ban, because afterwards this session can no longer ask for its own id.
        const qint64 vendorId =
            vendor.get(QStringLiteral("/api/desktop/me")).json().value(QStringLiteral("id")).toInteger();

        QCOMPARE(admin
                     .sendJson("PATCH", QStringLiteral("/api/desktop/users/%1").arg(vendorId),
                               {{QStringLiteral("is_active"), false}})
                     .status,
                 200);
        QCOMPARE(vendor.get(QStringLiteral("/api/billing/status")).status, 401);
        // Banning vendor also has to end the session of sub, although only vendor's record was
        // changed.
        QCOMPARE(sub.get(QStringLiteral("/api/billing/status")).status, 401);
        // Uses signIn and not signInOk, because signInOk would fail the test on the refusal that
        // is expected here. The 200 is the form page shown again; a successful sign-in answers
        // 302.
        const Reply again = Client(m_fx.backend).signIn(QStringLiteral("vendor"), QStringLiteral("vendor123"));
        QCOMPARE(again.status, 200);
        QVERIFY(again.text().contains(QStringLiteral("账号已被禁用，请联系管理员")));

        // Lifts the ban on the shared server. Later tests such as logNamesRequestsButNoSecrets
        // sign in as vendor and would fail without this.
        QCOMPARE(admin
                     .sendJson("PATCH", QStringLiteral("/api/desktop/users/%1").arg(vendorId),
                               {{QStringLiteral("is_active"), true}})
                     .status,
                 200);
        QVERIFY(Client(m_fx.backend).signInOk(accounts::vendor));
        // The super-administrator cannot ban itself.
        const qint64 adminId =
            admin.get(QStringLiteral("/api/desktop/me")).json().value(QStringLiteral("id")).toInteger();
        QCOMPARE(admin
                     .sendJson("PATCH", QStringLiteral("/api/desktop/users/%1").arg(adminId),
                               {{QStringLiteral("is_active"), false}})
                     .status,
                 400);
    }

    void updateCheckFollowsTheOfferedMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("hasUpdate");
        QTest::addColumn<bool>("forced");
        // clang-format off
        QTest::newRow("optional, older app") << "optional" << "1.8.1" << true << false;
        QTest::newRow("optional, same version") << "optional" << "1.9.0" << false << false;
        // Guards the numeric comparison of versions: 10 is greater than 9, so 1.10.0 is newer than
        // 1.9.0, whereas comparing them as text would put it first and offer an update.
        QTest::newRow("optional, newer app") << "optional" << "1.10.0" << false << false;
        QTest::newRow("forced") << "force" << "1.8.1" << true << true;
        QTest::newRow("none") << "none" << "1.8.1" << false << false;
        // clang-format on
    }

    void updateCheckFollowsTheOfferedMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, current);
        QFETCH(bool, hasUpdate);
        QFETCH(bool, forced);
        Client c(m_fx.backend);
        // The mode is kept by the server, so every row sets its own before asking. Neither this
        // call nor the update check needs a signed-in client.
        QCOMPARE(c.send("POST", QStringLiteral("/__test/update"), {}, "{\"mode\":\"" + mode.toLatin1() + "\"}").status,
                 200);
        const Reply r = c.get(QStringLiteral("/api/desktop/check-update?current_version=%1&client=ios").arg(current));
        QCOMPARE(r.status, 200);
        const QJsonObject o = r.json();
        QCOMPARE(o.value(QStringLiteral("has_update")).toBool(), hasUpdate);
        QCOMPARE(o.value(QStringLiteral("force_update")).toBool(), forced);
        QCOMPARE(o.value(QStringLiteral("client")).toString(), QStringLiteral("ios"));
        QCOMPARE(o.value(QStringLiteral("current_version")).toString(), current);
        // The address must be present exactly when an update is offered, so an empty one goes with
        // has_update being false.
        QCOMPARE(o.value(QStringLiteral("update_url")).toString().isEmpty(), !hasUpdate);
        if (hasUpdate)
            QCOMPARE(o.value(QStringLiteral("latest_version")).toString(), QStringLiteral("1.9.0"));
        // Leaves the shared server in optional mode, so a "force" or "none" row does not affect
        // what runs next.
        c.send("POST", QStringLiteral("/__test/update"), {}, "{\"mode\":\"optional\"}");
    }

    void testHooksAreOffByDefault()
    {
        // Starts a second server without arguments, because the shared one has the hooks switched
        // on. It also shows the default admin account, which the shared server replaces with root.
        Fixture fx;
        QVERIFY(fx.start());
        BackendProcess &plain = fx.backend;
        Client c(plain);
        QCOMPARE(c.send("POST", QStringLiteral("/__test/expire-sessions"), {}, {}).status, 404);
        QVERIFY(plain.stdoutText().contains(QStringLiteral("admin / admin123")));
        QVERIFY(plain.stdoutText().contains(QStringLiteral("sub / sub123")));
    }

    void logNamesRequestsButNoSecrets()
    {
        Client c(m_fx.backend);
        QVERIFY(c.signInOk(accounts::vendor));
        const QByteArray token = c.csrf();
        // The log line must keep the path and drop the query, so this value serves as a marker
        // that may not turn up in the log.
        c.get(QStringLiteral("/admin/card/batch_keys?token=secret-token-value"));
        // The log arrives through the server process's stderr and can lag behind the HTTP reply,
        // hence the wait of up to 5 seconds.
        QVERIFY(QTest::qWaitFor(
            [this] { return m_fx.backend.stderrText().contains("GET /admin/card/batch_keys 404\n"); }, 5000));
        const QByteArray log = m_fx.backend.stderrText();
        QVERIFY(log.contains("POST /admin/login 302\n"));
        QVERIFY(log.contains("GET /admin/card/batch_keys 404\n"));
        QVERIFY(!log.contains("vendor123"));
        QVERIFY(!log.contains("secret-token-value"));
        QVERIFY(!log.contains(token));
        QVERIFY(!log.contains(c.cookie("session")));
        // Checks the entire log, not only this test's requests. Each line must be method, path
        // without spaces and three-digit status, so any other message the server writes to stderr
        // fails here and is printed.
        for (const QByteArray &line : log.split('\n')) {
            // Splitting after the final newline leaves an empty last piece, which is not a log
            // line.
            if (line.isEmpty())
                continue;
            QVERIFY2(
                QRegularExpression(QStringLiteral("^[A-Z-]+ \\S* \\d{3}$")).match(QString::fromUtf8(line)).hasMatch(),
                line.constData());
        }
    }
};

// Runs the tests with a QCoreApplication, which provides the event loop for network and process
// without needing a display. The .moc include below is required because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(DevBackendAuthTest)
#include "tst_devbackend_auth.moc"
