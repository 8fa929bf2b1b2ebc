/*
 * Provides the server's TLS certificate and key, the RSA key that decrypts login data, random hex
 * strings and password hashes. The TLS pair is read from disk or made on first use, and both ways
 * lead through the same parsing, so a new pair is checked like a given one. Password hashes carry
 * their own salt and iteration count, which lets verifyPassword repeat the derivation of
 * hashPassword from the stored text alone. Salts and the login key's id draw on randomHex.
 */
#include "Crypto.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace devbackend {

namespace {

// Fails if either PEM text comes back empty. The certificate is valid for 825 days.
bool makeSelfSigned(QByteArray *certPem, QByteArray *keyPem)
{
    // P-256 rather than RSA: its handshake costs a fraction of an RSA signature, and every request of a test
    // or a launch against this server pays one on each new connection.
    const keykit::KeyPair key = keykit::KeyPair::p256();
    *certPem = keykit::selfSignedCertificatePem(
        key, {.organization = "Vantrel local back end", .validSeconds = 60L * 60 * 24 * 825});
    *keyPem = key.privatePem();
    return !certPem->isEmpty() && !keyPem->isEmpty();
}

// Creates missing parent folders and replaces an existing file. Permissions are set before the
// data is written, since the other order would leave a private key under the default mode for a
// moment. The flush brings out errors that buffering would hide.
bool writeFile(const QString &path, const QByteArray &data, QFileDevice::Permissions perms)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.setPermissions(perms);
    return f.write(data) == data.size() && f.flush();
}

} // namespace

// Both files missing means a new pair is made, both present means they are read, and just one is
// an error, so a user's lone file is not overwritten. On failure the reason is in *error, which
// must not be null.
std::optional<TlsIdentity> loadOrCreateTlsIdentity(const QString &certPath, const QString &keyPath, QString *error)
{
    TlsIdentity id;
    const bool certExists = QFileInfo::exists(certPath);
    const bool keyExists = QFileInfo::exists(keyPath);
    QByteArray certPem;
    QByteArray keyPem;
    if (!certExists && !keyExists) {
        if (!makeSelfSigned(&certPem, &keyPem)) {
            *error = QStringLiteral("could not make a self-signed certificate");
            return std::nullopt;
        }
        // The private key is for its owner alone, while the certificate may be read by others.
        if (!writeFile(keyPath, keyPem, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || !writeFile(certPath, certPem,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::ReadOther)) {
            *error = QStringLiteral("could not write %1 or %2").arg(certPath, keyPath);
            return std::nullopt;
        }
        id.created = true;
    } else if (certExists != keyExists) {
        *error = QStringLiteral("only one of %1 and %2 exists; give both or neither").arg(certPath, keyPath);
        return std::nullopt;
    } else {
        QFile cf(certPath);
        QFile kf(keyPath);
        if (!cf.open(QIODevice::ReadOnly) || !kf.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("could not read %1 or %2").arg(certPath, keyPath);
            return std::nullopt;
        }
        certPem = cf.readAll();
        keyPem = kf.readAll();
    }
    // If the file holds several certificates, the first one is used.
    const auto certs = QSslCertificate::fromData(certPem, QSsl::Pem);
    if (certs.isEmpty() || certs.first().isNull()) {
        *error = QStringLiteral("%1 holds no PEM certificate").arg(certPath);
        return std::nullopt;
    }
    id.certificate = certs.first();
    // QSslKey must be told the algorithm, so RSA is tried first and then EC. The self-made P-256
    // key is found on the second try.
    for (QSsl::KeyAlgorithm alg : {QSsl::Rsa, QSsl::Ec}) {
        QSslKey key(keyPem, alg, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull()) {
            id.key = key;
            break;
        }
    }
    if (id.key.isNull()) {
        *error = QStringLiteral("%1 holds no PEM private key").arg(keyPath);
        return std::nullopt;
    }
    return id;
}

// Each object makes its own key pair, so data encrypted for an earlier one cannot be decrypted.
// The id is "k" plus 16 hex digits.
LoginKey::LoginKey() : m_key(keykit::KeyPair::rsa(2048)), m_keyId(QString::fromLatin1("k" + randomHex(8))) {}

// A 2048-bit key gives 256-byte ciphertexts, so the size check turns away oversized input before
// any RSA work.
std::optional<QByteArray> LoginKey::decrypt(const QByteArray &ciphertext) const
{
    if (ciphertext.size() > 1024)
        return std::nullopt;
    return m_key.decryptOaepSha256(ciphertext);
}

// The text is twice as long as the byte count. If no random bytes can be had, the process ends
// rather than go on with zeros.
QByteArray randomHex(int bytes)
{
    QByteArray raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(raw.data()), bytes) != 1)
        qFatal("no random bytes");
    return raw.toHex();
}

namespace {
constexpr int kIterations = 20000;

QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, int iterations)
{
    QByteArray out(32, '\0');
    PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                      reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), iterations,
                      EVP_sha256(), int(out.size()), reinterpret_cast<unsigned char *>(out.data()));
    return out;
}
} // namespace

// The result has four parts split by "$": the scheme, the iterations, the salt and the hash in
// hex. As the count is stored, kIterations can change without breaking older hashes.
QString hashPassword(const QString &password)
{
    const QByteArray salt = QByteArray::fromHex(randomHex(16));
    const QByteArray hash = pbkdf2(password.toUtf8(), salt, kIterations);
    return QStringLiteral("pbkdf2$%1$%2$%3")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

// Malformed text is a failed login, not an error. The upper bound on iterations limits how long a
// damaged entry can keep the server busy.
bool verifyPassword(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String("pbkdf2"))
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1 || iterations > 1000000)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts.at(3).toLatin1());
    return constantTimeEquals(pbkdf2(password.toUtf8(), salt, iterations), expected);
}

// The time taken does not show where the contents first differ. Different lengths return at once,
// and CRYPTO_memcmp needs equal ones.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace devbackend
