// The sign-in with the RSA-encrypted password, and the update check.

#include "APIClient.h"

#include "Crypto.h"
#include "DashboardModels.h"
#include "DeviceIdentity.h"
#include "HTMLScraper.h"
#include "Outcome.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

/// The reply of "/security/public-key", read strictly.
struct PublicKeyEnvelope {
    QString keyId;
    QString spkiBase64;
};

std::optional<PublicKeyEnvelope> readEnvelope(const QByteArray &body)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue keyId = object.value(QLatin1String("key_id"));
    const QJsonValue alg = object.value(QLatin1String("alg"));
    const QJsonValue spki = object.value(QLatin1String("spki_b64"));
    if (!keyId.isString() || !spki.isString())
        return std::nullopt;
    // "alg" is not used, but when it is there it must be a text.
    if (!alg.isUndefined() && !alg.isNull() && !alg.isString())
        return std::nullopt;
    return PublicKeyEnvelope{keyId.toString(), spki.toString()};
}

/// Base64 that may be wrapped over lines: every character outside the alphabet is skipped.
std::optional<QByteArray> decodeBase64Skipping(const QString &text)
{
    QByteArray alphabetOnly;
    alphabetOnly.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/'
            || u == '=')
            alphabetOnly.append(char(u));
    }
    if (alphabetOnly.size() % 4 != 0)
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(alphabetOnly, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

/// Why the back end refused a sign-in, or "" when its reply gives no reason (the screen then says to check
/// the account and password), as a redirect other than the success one never does. A web page with words
/// but no alert box in place of the sign-in's reply (a network's portal, another site) is named as such
/// rather than by its title.
QString refusalMessage(const APIClient::FormResponse &reply)
{
    // A redirect's body is the server's stock note on the move ("moved"), never the reason of a refusal.
    if (reply.status >= 300 && reply.status < 400)
        return {};
    if (HTMLScraper::looksLikePage(reply.body) && !HTMLScraper::alertText(reply.body)) {
        // The sign-in page itself, shown again without a reason, is a plain refusal.
        if (HTMLScraper::holdsPasswordField(reply.body))
            return {};
        if (reply.status >= 200 && reply.status < 300 && !HTMLScraper::plainMessage(reply.body).isEmpty())
            return QStringLiteral("登录失败：服务器返回的是网页而不是登录结果，请检查网络后重试");
    }
    return APIError::extractMessage(reply.body.toUtf8());
}

[[noreturn]] void clientGone() { throw APIError::cancelled(); }

} // namespace

QCoro::Task<LoginResult> APIClient::login(QString username, QString password)
{
    const LifetimeToken alive = m_lifetime.token();
    const KeychainStore keychain(m_settings.keychainService);

    const QByteArray keyReply = co_await getData(QStringLiteral("/security/public-key"));
    if (!alive)
        clientGone();
    const std::optional<PublicKeyEnvelope> envelope = readEnvelope(keyReply);
    if (!envelope)
        throw APIError::decoding(QStringLiteral("公钥响应格式异常"));

    const QString payload = QStringLiteral("{\"p\":") + jsonEscape(password) + QStringLiteral(",\"ts\":")
                            + QString::number(QDateTime::currentSecsSinceEpoch()) + u'}';

    const std::optional<QByteArray> spki = decodeBase64Skipping(envelope->spkiBase64);
    if (!spki)
        throw CryptoError::malformedPublicKey();
    const RSAPublicKey key = RSACrypto::publicKey(*spki);
    const QByteArray ciphertext = RSACrypto::encryptOAEPSHA256(key, payload.toUtf8());

    const QString fingerprint = co_await DeviceIdentity(keychain).fingerprint();
    if (!alive)
        clientGone();

    const Fields fields{
        {QStringLiteral("username"), username},
        {QStringLiteral("password"), QString()},
        {QStringLiteral("password_enc"), QString::fromLatin1(ciphertext.toBase64())},
        {QStringLiteral("rsa_key_id"), envelope->keyId},
        {QStringLiteral("device_fp"), fingerprint},
        {QStringLiteral("turnstile_token"), QString()},
        {QStringLiteral("remember_me"), QStringLiteral("1")},
    };
    // The sign-in's own success is a redirect: the lost-sign-in check stays off.
    const FormResponse reply = co_await postForm(QStringLiteral("/admin/login"), fields, false);
    if (!alive)
        clientGone();

    const QString location = reply.location.value_or(QString());
    const bool accepted = reply.status == 302 && location.contains(QLatin1String("/admin"))
                          && !location.contains(QLatin1String("login"));
    if (!accepted)
        co_return LoginResult{false, refusalMessage(reply)};

    // A new session means a new token; fetch it now, but its failure does not undo the sign-in.
    invalidateCSRF();
    QCoro::Task<Outcome<QString>> fetching = settle(csrfToken());
    (void)co_await std::move(fetching);
    co_return LoginResult{true, std::nullopt};
}

QCoro::Task<AppUpdateInfo> APIClient::checkAppUpdate(QString currentVersion)
{
    return getJSON<AppUpdateInfo>(
        QStringLiteral("/api/desktop/check-update"),
        Query{{QStringLiteral("current_version"), currentVersion}, {QStringLiteral("client"), QStringLiteral("ios")}});
}
