#include "Crypto.h"

#include <QCryptographicHash>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <bit>

namespace {

constexpr quint8 TagSequence = 0x30;
constexpr quint8 TagInteger = 0x02;
constexpr quint8 TagBitString = 0x03;

template<typename T, void (*F)(T *)>
struct Deleter {
    void operator()(T *p) const { F(p); }
};
using BigNum = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;

BigNum toBigNum(const QByteArray &bytes)
{
    return BigNum(BN_bin2bn(reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()), nullptr));
}

/// Modulus and exponent of a PKCS #1 RSAPublicKey: SEQUENCE { INTEGER n, INTEGER e }.
std::optional<std::pair<QByteArray, QByteArray>> modulusAndExponent(const QByteArray &pkcs1)
{
    DERReader outer(pkcs1);
    const auto sequence = outer.next();
    if (!sequence || sequence->tag != TagSequence)
        return std::nullopt;
    DERReader inner(sequence->content);
    const auto modulus = inner.next();
    if (!modulus || modulus->tag != TagInteger)
        return std::nullopt;
    const auto exponent = inner.next();
    if (!exponent || exponent->tag != TagInteger)
        return std::nullopt;
    return std::make_pair(modulus->content, exponent->content);
}

[[noreturn]] void failImport()
{
    ERR_clear_error();
    throw CryptoError::keyImportFailed(-1);
}

[[noreturn]] void failEncryption()
{
    ERR_clear_error();
    throw CryptoError::encryptionFailed(-1);
}

} // namespace

QString CryptoError::errorDescription() const
{
    switch (m_kind) {
    case Kind::KeyImportFailed:
        return QStringLiteral("公钥导入失败 (%1)").arg(m_code);
    case Kind::EncryptionFailed:
        return QStringLiteral("密码加密失败 (%1)").arg(m_code);
    case Kind::MalformedPublicKey:
        break;
    }
    return QStringLiteral("公钥格式解析失败");
}

std::optional<DERReader::Element> DERReader::next()
{
    const qsizetype size = m_bytes.size();
    if (size - m_offset < 2)
        return std::nullopt;
    const auto tag = quint8(m_bytes.at(m_offset));
    const auto first = quint8(m_bytes.at(m_offset + 1));
    m_offset += 2;

    // Lengths stay in 64 bits: four length bytes can never overflow them, and every comparison is
    // made against what remains, never by adding to the offset first.
    quint64 length = first;
    if (first >= 0x80) {
        const int count = first & 0x7f;
        if (count == 0 || count > 4 || size - m_offset < count)
            return std::nullopt;
        length = 0;
        for (int i = 0; i < count; ++i)
            length = (length << 8) | quint8(m_bytes.at(m_offset + i));
        m_offset += count;
    }
    if (quint64(size - m_offset) < length)
        return std::nullopt;
    Element element{tag, m_bytes.mid(m_offset, qsizetype(length))};
    m_offset += qsizetype(length);
    return element;
}

void RSAPublicKey::Free::operator()(evp_pkey_st *key) const
{
    EVP_PKEY_free(key);
}

std::optional<int> RSACrypto::modulusBitLength(const QByteArray &pkcs1)
{
    DERReader outer(pkcs1);
    const auto sequence = outer.next();
    if (!sequence || sequence->tag != TagSequence)
        return std::nullopt;
    DERReader inner(sequence->content);
    const auto modulus = inner.next();
    if (!modulus || modulus->tag != TagInteger)
        return std::nullopt;
    const QByteArray &digits = modulus->content;
    qsizetype start = 0;
    while (start < digits.size() && digits.at(start) == 0)
        ++start;
    if (start == digits.size())
        return std::nullopt;
    const auto lead = quint8(digits.at(start));
    return int(digits.size() - start) * 8 - std::countl_zero(lead);
}

RSAPublicKey RSACrypto::publicKey(const QByteArray &spkiDER)
{
    DERReader outer(spkiDER);
    const auto info = outer.next();
    if (!info || info->tag != TagSequence)
        throw CryptoError::malformedPublicKey();
    DERReader inner(info->content);
    const auto algorithm = inner.next();
    if (!algorithm || algorithm->tag != TagSequence)
        throw CryptoError::malformedPublicKey();
    const auto bitString = inner.next();
    if (!bitString || bitString->tag != TagBitString || bitString->content.size() < 2)
        throw CryptoError::malformedPublicKey();
    const QByteArray keyBytes = bitString->content.mid(1); // first byte: unused-bit count

    const int expectedBits = modulusBitLength(keyBytes).value_or(int(keyBytes.size()) * 8);

    const auto parts = modulusAndExponent(keyBytes);
    if (!parts)
        failImport();
    const BigNum n = toBigNum(parts->first);
    const BigNum e = toBigNum(parts->second);
    if (!n || !e || BN_is_zero(n.get()) || BN_is_zero(e.get()))
        failImport();

    const ParamBuilder builder(OSSL_PARAM_BLD_new());
    if (!builder || !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get())
        || !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
        failImport();
    const Params params(OSSL_PARAM_BLD_to_param(builder.get()));
    const KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) <= 0)
        failImport();
    EVP_PKEY *key = nullptr;
    if (EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0 || !key)
        failImport();
    RSAPublicKey result(key);
    // The key must be the size its own modulus says (a zero modulus falls back to the byte count and fails here).
    if (EVP_PKEY_get_bits(key) != expectedBits)
        failImport();
    return result;
}

QByteArray RSACrypto::encryptOAEPSHA256(const RSAPublicKey &key, const QByteArray &plaintext)
{
    const KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!context || EVP_PKEY_encrypt_init(context.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) <= 0
        || EVP_PKEY_CTX_set_rsa_oaep_md(context.get(), EVP_sha256()) <= 0
        || EVP_PKEY_CTX_set_rsa_mgf1_md(context.get(), EVP_sha256()) <= 0)
        failEncryption();

    const auto *in = reinterpret_cast<const unsigned char *>(plaintext.constData());
    size_t outLength = 0;
    if (EVP_PKEY_encrypt(context.get(), nullptr, &outLength, in, size_t(plaintext.size())) <= 0 || outLength == 0)
        failEncryption();
    QByteArray out(qsizetype(outLength), Qt::Uninitialized);
    if (EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char *>(out.data()), &outLength, in,
                         size_t(plaintext.size()))
        <= 0)
        failEncryption();
    out.truncate(qsizetype(outLength));
    return out;
}

QString Hashing::sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}
