#pragma once

#include "AppError.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

struct evp_pkey_st;

/// The error of the sign-in's key import and password encryption; its description is the text shown.
class CryptoError : public AppError
{
public:
    enum class Kind { KeyImportFailed, EncryptionFailed, MalformedPublicKey };

    /// The code is always -1: the library's own error detail is not passed on.
    static CryptoError keyImportFailed(qint32 code = -1) { return CryptoError(Kind::KeyImportFailed, code); }
    static CryptoError encryptionFailed(qint32 code = -1) { return CryptoError(Kind::EncryptionFailed, code); }
    static CryptoError malformedPublicKey() { return CryptoError(Kind::MalformedPublicKey, 0); }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] qint32 code() const { return m_code; }
    [[nodiscard]] QString errorDescription() const override;

private:
    CryptoError(Kind kind, qint32 code) : m_kind(kind), m_code(code) {}
    Kind m_kind;
    qint32 m_code;
};

/// Reads DER elements one after the other. Only single-byte tags; lengths of at most four bytes.
class DERReader
{
public:
    struct Element {
        quint8 tag = 0;
        QByteArray content;
    };

    explicit DERReader(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    /// The next element, or none when the bytes end or the length is malformed (then stop using the reader).
    std::optional<Element> next();

private:
    QByteArray m_bytes;
    qsizetype m_offset = 0;
};

/// An imported RSA public key (owns the OpenSSL key).
class RSAPublicKey
{
public:
    [[nodiscard]] evp_pkey_st *get() const { return m_key.get(); }

private:
    friend class RSACrypto;
    struct Free {
        void operator()(evp_pkey_st *key) const;
    };
    explicit RSAPublicKey(evp_pkey_st *key) : m_key(key) {}
    std::unique_ptr<evp_pkey_st, Free> m_key;
};

/// RSA key import from a SubjectPublicKeyInfo and RSA-OAEP-SHA256 encryption, through OpenSSL.
class RSACrypto
{
public:
    /// Imports the RSA key in the SPKI's bit string; the algorithm identifier is not examined.
    /// Throws malformedPublicKey when the structure is not as expected, keyImportFailed when OpenSSL refuses it.
    [[nodiscard]] static RSAPublicKey publicKey(const QByteArray &spkiDER);
    /// Bit length of the modulus of a PKCS #1 RSAPublicKey; none when it is missing, mistyped or zero.
    [[nodiscard]] static std::optional<int> modulusBitLength(const QByteArray &pkcs1);
    /// RSAES-OAEP with SHA-256 for the hash and MGF1, empty label. Throws encryptionFailed.
    [[nodiscard]] static QByteArray encryptOAEPSHA256(const RSAPublicKey &key, const QByteArray &plaintext);
};

namespace Hashing {
/// SHA-256 of the text's UTF-8 bytes as 64 lowercase hexadecimal digits.
[[nodiscard]] QString sha256Hex(const QString &text);
} // namespace Hashing
