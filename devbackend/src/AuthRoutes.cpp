// Sign-in with the RSA-encrypted password, sign-out, the public key, and the update check.

#include "Backend.h"
#include "Pages.h"
#include "Routes.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>

namespace devbackend {

namespace {

// Counts in both directions: with the server at 1000, timestamps from 700 to 1300 pass and 699 is
// refused.
constexpr qint64 kTimestampWindowSeconds = 300;

// Sign-in refusals return the login page with the entered name passed back to it, instead of
// raising RequestError, which would give the general alert page.
HttpResponse loginRefused(int status, const QString &alert, const QString &username)
{
    return HttpResponse::html(status, loginPage(alert, username));
}

// The checks run from the form fields through the key, the ciphertext and the payload to the
// device, and only then to the account. A session is started only after all of them have passed.
HttpResponse signIn(Ctx &c)
{
    const FieldMap &f = c.form;
    const QString username = f.value(QStringLiteral("username"));
    const QString encrypted = f.value(QStringLiteral("password_enc"));
    if (username.isEmpty() || (encrypted.isEmpty() && f.value(QStringLiteral("password")).isEmpty()))
        return loginRefused(400, QStringLiteral("请输入用户名和密码"), username);
    // A form carrying only the plain "password" field gets its own message; that field's value is
    // never used to sign in.
    if (encrypted.isEmpty())
        return loginRefused(400, QStringLiteral("请使用加密方式提交密码"), username);
    // Compared before decrypting, so a page still holding another key is told to reload instead of
    // getting a decryption error.
    if (f.value(QStringLiteral("rsa_key_id")) != c.backend.loginKey().keyId())
        return loginRefused(400, QStringLiteral("登录密钥已更新，请刷新页面后重试"), username);

    // Strict decoding: a character outside the Base64 alphabet fails the whole value instead of
    // being skipped. Characters that Latin-1 lacks become '?' and fail the same way.
    const auto cipher = QByteArray::fromBase64Encoding(encrypted.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!cipher || cipher.decoded.isEmpty())
        return loginRefused(400, QStringLiteral("密码密文格式错误"), username);
    const auto plain = c.backend.loginKey().decrypt(cipher.decoded);
    if (!plain)
        return loginRefused(400, QStringLiteral("密码解密失败，请刷新页面后重试"), username);

    // A failed parse leaves an empty document, whose object has neither key, so "p" and "ts" can
    // be read before the error is tested.
    QJsonParseError err{};
    const QJsonDocument payload = QJsonDocument::fromJson(*plain, &err);
    const QJsonObject o = payload.object();
    const QJsonValue p = o.value(QStringLiteral("p"));
    const QJsonValue ts = o.value(QStringLiteral("ts"));
    // The timestamp must be a whole number: 1700000000 passes, 1700000000.5 or a quoted number
    // doesn't.
    if (err.error != QJsonParseError::NoError || !payload.isObject() || !p.isString() || !ts.isDouble()
        || ts.toDouble() != double(qint64(ts.toDouble())))
        return loginRefused(400, QStringLiteral("密码载荷格式错误"), username);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (qAbs(now - qint64(ts.toDouble())) > kTimestampWindowSeconds)
        return loginRefused(400, QStringLiteral("登录请求已过期，请校准设备时间后重试"), username);

    // Lowercase hexadecimal only, which lets the blacklist comparison below lower just the stored
    // side.
    static const QRegularExpression fpPattern(QStringLiteral("^[0-9a-f]{64}$"));
    const QString fp = f.value(QStringLiteral("device_fp"));
    if (!fpPattern.match(fp).hasMatch())
        return loginRefused(400, QStringLiteral("设备指纹格式错误"), username);
    // Comes before the account lookup, so a blocked device gets the same 403 whatever name and
    // password it sends.
    for (const BlacklistEntry &e : c.store.deviceBlacklist) {
        if (e.deviceFp.trimmed().toLower() == fp)
            return loginRefused(403, QStringLiteral("该设备已被封禁，无法登录"), username);
    }

    Account *a = c.store.accountByName(username);
    // The same work for a missing account, so a wrong name and a wrong password take alike.
    static const QString dummy = hashPassword(QStringLiteral("-"));
    // The conditional covers the whole second argument: the account's own hash when there is one,
    // otherwise the dummy.
    const bool passwordOk = verifyPassword(p.toString(), a && !a->passwordHash.isEmpty() ? a->passwordHash : dummy);
    // The account tests stay necessary beside passwordOk, because the password "-" does match the
    // dummy hash. Wrong name, missing hash and wrong password share one message.
    if (!a || a->passwordHash.isEmpty() || !passwordOk)
        return loginRefused(200, QStringLiteral("用户名或密码错误"), username);
    // A subaccount can sign in only while its main account is active too. This is told only after
    // the right password, so others can't learn that an account is disabled.
    const Account *tenant = c.store.tenantOf(*a);
    if (!a->active || !tenant || !tenant->active)
        return loginRefused(200, QStringLiteral("账号已被禁用，请联系管理员"), username);

    // A new session on every sign-in; the one the request came with ends.
    const QByteArray old = c.req.cookies().value("session");
    // The request's own session pointer may lead to the entry removed here, so c.session must not
    // be read from this point on.
    if (!old.isEmpty())
        c.store.sessions.remove(old);
    const Session &s = c.backend.startSession(a->id);
    HttpResponse r = HttpResponse::redirect("/admin/");
    // Both cookies travel with the redirect, so the next page already loads under the new session.
    r.headers.append(c.backend.sessionCookies(s));
    return r;
}

// Works without a valid session too: the cookies are cleared and the browser is sent to the login
// page in either case. Only the session named by the cookie ends; the account's others stay.
HttpResponse signOut(Ctx &c)
{
    const QByteArray id = c.req.cookies().value("session");
    if (!id.isEmpty())
        c.store.sessions.remove(id);
    HttpResponse r = HttpResponse::redirect("/admin/login");
    r.headers.append(Backend::clearedCookies());
    return r;
}

// Compares part by part as numbers, so 1.10 is above 1.9. The result is -1, 0 or 1.
int compareVersions(const QString &a, const QString &b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        // Past the end of the shorter list value() gives an empty string, which converts to 0; 1.2
        // and 1.2.0 are therefore equal.
        const qint64 x = pa.value(i).toLongLong();
        const qint64 y = pb.value(i).toLongLong();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

HttpResponse checkUpdate(Ctx &c)
{
    const QString current = c.query.value(QStringLiteral("current_version")).trimmed();
    const QString client = c.query.value(QStringLiteral("client"), QStringLiteral("ios"));
    if (current.isEmpty())
        throw RequestError{400, QStringLiteral("缺少 current_version")};
    // One to four groups of up to six digits: "1.2.3" passes, "v1.2" and "1.2.3.4.5" don't. The
    // limit also keeps the parts of this version within range in compareVersions().
    static const QRegularExpression versionPattern(QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,6}){0,3}$"));
    if (!versionPattern.match(current).hasMatch())
        throw RequestError{400, QStringLiteral("current_version 格式错误")};
    if (client.isEmpty() || client.size() > 32)
        throw RequestError{400, QStringLiteral("client 无效")};

    const Store &s = c.store;
    // Strictly newer only: with 1.4.0 as the latest, 1.3.9 is offered it, while 1.4.0 and 1.5.0
    // are not.
    const bool offered = s.updateMode != UpdateMode::None && compareVersions(s.latestVersion, current) > 0;
    // Without an offer the caller's own version is echoed, so "latest_version" never contradicts
    // "has_update". An offer in forced mode also raises "min_version" to the latest.
    const QString latest = offered ? s.latestVersion : current;
    const bool forced = offered && s.updateMode == UpdateMode::Forced;
    const QString url = QStringLiteral("/download/ios?version=") + latest;
    return HttpResponse::json(
        200,
        QJsonObject{
            {QStringLiteral("client"), client},
            {QStringLiteral("has_update"), offered},
            {QStringLiteral("force_update"), forced},
            {QStringLiteral("latest_version"), latest},
            {QStringLiteral("current_version"), current},
            {QStringLiteral("update_url"), offered ? url : QString()},
            {QStringLiteral("update_content"),
             offered ? QStringLiteral("1. 卡密列表支持按状态快速筛选\n2. 运维中心新增设备黑名单\n3. 修复若干已知问题")
                     : QString()},
            {QStringLiteral("min_version"), forced ? latest : QStringLiteral("1.0.0")},
            {QStringLiteral("pushed_at"), formatDate(s.startedAt.addDays(-2))},
            {QStringLiteral("sha256"),
             QString::fromLatin1(
                 QCryptographicHash::hash("vantrel-admin-" + latest.toUtf8(), QCryptographicHash::Sha256).toHex())},
        });
}

} // namespace

void registerAuthRoutes(Backend &b)
{
    // Public because the key is needed to encrypt the password before a session exists.
    b.route("GET", QStringLiteral("/security/public-key"), Access::Public, BodyKind::None, ErrorStyle::Json,
            [](Ctx &c) {
                return HttpResponse::json(
                    200, QJsonObject{{QStringLiteral("key_id"), c.backend.loginKey().keyId()},
                                     {QStringLiteral("alg"), QStringLiteral("RSA-OAEP-256")},
                                     {QStringLiteral("spki_b64"),
                                      QString::fromLatin1(c.backend.loginKey().spkiDer().toBase64())}});
            });
    b.route("GET", QStringLiteral("/admin/login"), Access::Public, BodyKind::None, ErrorStyle::Html,
            [](Ctx &) { return HttpResponse::html(200, loginPage({}, {})); });
    // The last argument turns the CSRF check off. A browser may still hold a live session when it
    // posts this form, and the dispatcher would otherwise demand that session's token.
    b.route("POST", QStringLiteral("/admin/login"), Access::Public, BodyKind::Form, ErrorStyle::Html, signIn, false);
    b.route("GET", QStringLiteral("/admin/logout"), Access::Public, BodyKind::None, ErrorStyle::Html, signOut);
    // Also answers "/admin/", where signIn redirects, since empty path segments are dropped.
    // Access::Session guarantees that c.session and c.user are set here.
    b.route("GET", QStringLiteral("/admin"), Access::Session, BodyKind::None, ErrorStyle::Html, [](Ctx &c) {
        return HttpResponse::html(
            200, adminPage(QStringLiteral("管理后台"), c.session->csrf,
                           QStringLiteral("<p>已登录：%1</p><p><a href=\"/admin/card/list\">卡密</a> · "
                                          "<a href=\"/admin/billing_center\">续费中心</a> · "
                                          "<a href=\"/admin/logout\">退出</a></p>")
                               .arg(htmlEscape(c.user->username))));
    });
    // The dispatcher's rule for the "api" prefix concerns only paths that match no route, so this
    // one stays open without a session.
    b.route("GET", QStringLiteral("/api/desktop/check-update"), Access::Public, BodyKind::None, ErrorStyle::Json,
            checkUpdate);
    b.route("GET", QStringLiteral("/download/ios"), Access::Public, BodyKind::None, ErrorStyle::Html, [](Ctx &c) {
        return HttpResponse::html(
            200, alertPage(QStringLiteral("下载"), QStringLiteral("演示环境：版本 %1 的安装包不在此处提供")
                                                       .arg(c.query.value(QStringLiteral("version")))));
    });
}

} // namespace devbackend
