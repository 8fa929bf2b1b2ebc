#pragma once
// An RSA key pair for tests: the public half as the back end publishes it, the private half to check
// what the client encrypted.

#include "KeyKit.h"

#include <QByteArray>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <optional>

class TestRsaKey
{
public:
    explicit TestRsaKey(unsigned bits = 2048) : m_key(keykit::KeyPair::rsa(bits)) {}

    [[nodiscard]] bool isValid() const { return m_key.isValid(); }

    /// DER SubjectPublicKeyInfo of the public key.
    [[nodiscard]] QByteArray spkiDER() const { return m_key.spkiDer(); }

    /// The PKCS #1 RSAPublicKey, built from the key's own modulus and exponent.
    [[nodiscard]] QByteArray pkcs1DER() const;

    /// RSA-OAEP with SHA-256 for hash and MGF1 and an empty label; none when it does not decrypt.
    [[nodiscard]] std::optional<QByteArray> decrypt(const QByteArray &ciphertext) const
    {
        return m_key.decryptOaepSha256(ciphertext);
    }

private:
    keykit::KeyPair m_key;
};

/// One DER element: the tag, the length in the shortest form, the content.
inline QByteArray derElement(quint8 tag, const QByteArray &content)
{
    QByteArray out(1, char(tag));
    const qsizetype size = content.size();
    if (size < 0x80) {
        out.append(char(size));
    } else {
        QByteArray length;
        for (qsizetype rest = size; rest > 0; rest >>= 8)
            length.prepend(char(rest & 0xff));
        out.append(char(0x80 | length.size()));
        out.append(length);
    }
    return out + content;
}

/// A DER INTEGER holding the big number as unsigned.
inline QByteArray derUnsignedInteger(const BIGNUM *number)
{
    QByteArray bytes(BN_num_bytes(number), '\0');
    BN_bn2bin(number, reinterpret_cast<unsigned char *>(bytes.data()));
    if (bytes.isEmpty() || (quint8(bytes.at(0)) & 0x80))
        bytes.prepend('\0');
    return derElement(0x02, bytes);
}

inline QByteArray TestRsaKey::pkcs1DER() const
{
    BIGNUM *n = nullptr;
    BIGNUM *e = nullptr;
    if (!EVP_PKEY_get_bn_param(m_key.get(), OSSL_PKEY_PARAM_RSA_N, &n)
        || !EVP_PKEY_get_bn_param(m_key.get(), OSSL_PKEY_PARAM_RSA_E, &e))
        return {};
    QByteArray der = derElement(0x30, derUnsignedInteger(n) + derUnsignedInteger(e));
    BN_free(n);
    BN_free(e);
    return der;
}

/// A SubjectPublicKeyInfo around the key bytes, with any algorithm identifier content.
inline QByteArray spkiAround(const QByteArray &keyBytes,
                             const QByteArray &algorithm = derElement(0x06, QByteArray::fromHex("2a864886f70d010101"))
                                                           + derElement(0x05, {}))
{
    return derElement(0x30, derElement(0x30, algorithm) + derElement(0x03, QByteArray(1, '\0') + keyBytes));
}
