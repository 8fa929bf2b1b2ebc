#pragma once
// Key pairs and self-signed certificates made with OpenSSL 3 libcrypto, for the local back end and the test
// servers.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

using EVP_PKEY = struct evp_pkey_st;

namespace keykit {

/// One private key: an RSA pair of the given size or a P-256 pair.
class KeyPair
{
public:
    [[nodiscard]] static KeyPair rsa(unsigned bits = 2048);
    [[nodiscard]] static KeyPair p256();

    [[nodiscard]] bool isValid() const { return bool(m_key); }
    [[nodiscard]] EVP_PKEY *get() const { return m_key.get(); }

    /// DER SubjectPublicKeyInfo of the public half.
    [[nodiscard]] QByteArray spkiDer() const;
    /// The private key as PEM (PKCS #1 for RSA, SEC 1 for EC).
    [[nodiscard]] QByteArray privatePem() const;
    /// RSA-OAEP with SHA-256 for hash and MGF1 and an empty label; none when the ciphertext does not decrypt.
    [[nodiscard]] std::optional<QByteArray> decryptOaepSha256(const QByteArray &ciphertext) const;

private:
    struct Free {
        void operator()(EVP_PKEY *key) const;
    };
    explicit KeyPair(EVP_PKEY *key) : m_key(key) {}
    std::unique_ptr<EVP_PKEY, Free> m_key;
};

/// What a self-signed server certificate says of itself.
struct CertificateRequest {
    QByteArray organization{};
    long validSeconds = 7L * 24 * 3600;
    /// Key usage after digitalSignature and keyCertSign (e.g. "keyEncipherment" for an RSA key), or empty.
    QByteArray extraKeyUsage{};
};

/// A self-signed certificate of the key for IP:127.0.0.1 and DNS:localhost, its own trust anchor (CA:TRUE),
/// as PEM; empty when OpenSSL fails.
[[nodiscard]] QByteArray selfSignedCertificatePem(const KeyPair &key, const CertificateRequest &request);

} // namespace keykit
