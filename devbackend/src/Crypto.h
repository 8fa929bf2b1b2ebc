#pragma once
// The back end's key material: the TLS identity (self-signed when absent), the sign-in RSA key, random
// tokens and password hashes. OpenSSL 3 libcrypto throughout.

#include "KeyKit.h"

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <memory>
#include <optional>

namespace devbackend {

struct TlsIdentity {
    QSslCertificate certificate;
    QSslKey key;
    bool created = false;
};

// Reads the PEM certificate and key; when neither file exists, makes a self-signed RSA-2048 certificate for
// IP:127.0.0.1 and DNS:localhost, writes both (the key readable by its owner only) and returns them.
[[nodiscard]] std::optional<TlsIdentity> loadOrCreateTlsIdentity(const QString &certPath, const QString &keyPath,
                                                                 QString *error);

// The sign-in key: an RSA-2048 pair made at start; the public half goes out as SubjectPublicKeyInfo.
class LoginKey
{
public:
    LoginKey();

    [[nodiscard]] bool isValid() const { return m_key.isValid(); }
    [[nodiscard]] const QString &keyId() const { return m_keyId; }
    [[nodiscard]] QByteArray spkiDer() const { return m_key.spkiDer(); }
    // RSA-OAEP with SHA-256 for hash and MGF1, empty label; none when the ciphertext does not decrypt.
    [[nodiscard]] std::optional<QByteArray> decrypt(const QByteArray &ciphertext) const;

private:
    keykit::KeyPair m_key;
    QString m_keyId;
};

// Lowercase hex of n random bytes from the system's generator.
[[nodiscard]] QByteArray randomHex(int bytes);

// PBKDF2-HMAC-SHA256 with a random salt, as "pbkdf2$<iterations>$<salt hex>$<hash hex>".
[[nodiscard]] QString hashPassword(const QString &password);
[[nodiscard]] bool verifyPassword(const QString &password, const QString &stored);

// Equal-time comparison of two byte strings.
[[nodiscard]] bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

} // namespace devbackend
