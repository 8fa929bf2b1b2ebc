/*
 * Reads an RSA public key out of DER bytes and encrypts short texts with it through a libcrypto
 * that is opened at first use. RSACrypto::publicKey unwraps the outer structure with DERReader,
 * takes modulus and exponent from the inner one, and builds an OpenSSL key whose size is checked
 * against the bytes it came from. That key then goes to encryptOAEPSHA256, which needs the same
 * loaded library. All OpenSSL calls go through one shared function table, and a failed step ends
 * in a CryptoError after the OpenSSL error queue is cleared. Hashing stands apart and uses only
 * Qt.
 */
#include "Crypto.h"

#include <QCryptographicHash>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <bit>
#include <string>

#include <dlfcn.h>

namespace {

// The few libcrypto functions the sign-in uses, named once for the table and its look-up.
#define VANTREL_LIBCRYPTO_FUNCTIONS(X)                                                                                 \
    X(BN_bin2bn)                                                                                                       \
    X(BN_free)                                                                                                         \
    X(BN_is_zero)                                                                                                      \
    X(ERR_clear_error)                                                                                                 \
    X(EVP_PKEY_CTX_free)                                                                                               \
    X(EVP_PKEY_CTX_new_from_name)                                                                                      \
    X(EVP_PKEY_CTX_new_from_pkey)                                                                                      \
    X(EVP_PKEY_CTX_set_rsa_mgf1_md)                                                                                    \
    X(EVP_PKEY_CTX_set_rsa_oaep_md)                                                                                    \
    X(EVP_PKEY_CTX_set_rsa_padding)                                                                                    \
    X(EVP_PKEY_encrypt)                                                                                                \
    X(EVP_PKEY_encrypt_init)                                                                                           \
    X(EVP_PKEY_free)                                                                                                   \
    X(EVP_PKEY_fromdata)                                                                                               \
    X(EVP_PKEY_fromdata_init)                                                                                          \
    X(EVP_PKEY_get_bits)                                                                                               \
    X(EVP_sha256)                                                                                                      \
    X(OSSL_PARAM_BLD_free)                                                                                             \
    X(OSSL_PARAM_BLD_new)                                                                                              \
    X(OSSL_PARAM_BLD_push_BN)                                                                                          \
    X(OSSL_PARAM_BLD_to_param)                                                                                         \
    X(OSSL_PARAM_free)

/// Those functions, looked up when the first key is imported. Loading the library with the program costs every
/// launch several milliseconds before main(); the TLS layer loads the same one on its own thread at launch, so
/// by the first sign-in it is usually there already.
struct LibCrypto {
// NOLINTNEXTLINE(bugprone-macro-parentheses): a declaration, where parentheses do not go
#define VANTREL_DECLARE(name) decltype(&::name) name = nullptr;
    // One pointer per listed name, typed from the OpenSSL header's declaration, so a call through
    // the table is checked like a direct one.
    VANTREL_LIBCRYPTO_FUNCTIONS(VANTREL_DECLARE)
#undef VANTREL_DECLARE

    /// The loaded functions, or null when the library or one of them is missing (then every use fails).
    static const LibCrypto *get()
    {
        // The static runs load once, even when threads arrive together. A failure is kept as well:
        // a library missing at the first call is not looked for again.
        static const LibCrypto *const loaded = load();
        return loaded;
    }

private:
    template<typename F> static bool resolve(void *handle, const char *name, F &function)
    {
        function = reinterpret_cast<F>(dlsym(handle, name));
        return function != nullptr;
    }

    static const LibCrypto *load()
    {
        // The major version the headers are of; its library keeps the same interface. The handle stays open
        // for the life of the process, as a linked library's would.
        const std::string soname = "libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR);
        // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL
        // keeps the library's names out of the lookups of libraries loaded afterwards.
        void *handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return nullptr;
        // Static, because the address returned below is used for the rest of the process.
        static LibCrypto f;
        bool complete = true;
// The && stops the look-ups at the first missing name and leaves the later pointers null, which is
// why an incomplete table is never handed out.
#define VANTREL_RESOLVE(name) complete = complete && resolve(handle, #name, f.name);
        VANTREL_LIBCRYPTO_FUNCTIONS(VANTREL_RESOLVE)
#undef VANTREL_RESOLVE
        return complete ? &f : nullptr;
    }
};
#undef VANTREL_LIBCRYPTO_FUNCTIONS

constexpr quint8 TagSequence = 0x30;
constexpr quint8 TagInteger = 0x02;
constexpr quint8 TagBitString = 0x03;

// Each owner frees through the loaded library, which is there whenever one of them holds something.
template<typename T, auto LibCrypto::*Free> struct Deleter {
    void operator()(T *p) const { (LibCrypto::get()->*Free)(p); }
};
using BigNum = std::unique_ptr<BIGNUM, Deleter<BIGNUM, &LibCrypto::BN_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, &LibCrypto::OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, &LibCrypto::OSSL_PARAM_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, &LibCrypto::EVP_PKEY_CTX_free>>;

// Reads the bytes as an unsigned big-endian number. The zero byte DER puts before a high first bit
// does not change the value: 00 C1 gives 193, as C1 does.
BigNum toBigNum(const LibCrypto &crypto, const QByteArray &bytes)
{
    return BigNum(
        crypto.BN_bin2bn(reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()), nullptr));
}

/// The reader inside a PKCS #1 RSAPublicKey's SEQUENCE { INTEGER n, INTEGER e }, and the modulus it read first.
std::optional<std::pair<DERReader, QByteArray>> readModulus(const QByteArray &pkcs1)
{
    DERReader outer(pkcs1);
    const auto sequence = outer.next();
    if (!sequence || sequence->tag != TagSequence)
        return std::nullopt;
    DERReader inner(sequence->content);
    const auto modulus = inner.next();
    if (!modulus || modulus->tag != TagInteger)
        return std::nullopt;
    // The reader is handed on with its offset just past the modulus, so the caller's next() yields
    // the exponent.
    return std::make_pair(std::move(inner), modulus->content);
}

/// Modulus and exponent of a PKCS #1 RSAPublicKey.
std::optional<std::pair<QByteArray, QByteArray>> modulusAndExponent(const QByteArray &pkcs1)
{
    auto read = readModulus(pkcs1);
    if (!read)
        return std::nullopt;
    const auto exponent = read->first.next();
    if (!exponent || exponent->tag != TagInteger)
        return std::nullopt;
    return std::make_pair(read->second, exponent->content);
}

// OpenSSL keeps a queue of errors per thread. Entries left behind could be taken for the failure
// of a later, unrelated call on this thread. Without a loaded library there is no queue to clear.
void clearErrors()
{
    if (const LibCrypto *crypto = LibCrypto::get())
        crypto->ERR_clear_error();
}

// Being noreturn, it lets the code after each check use the checked values without another branch.
// The code is -1 whichever step failed, so the cause cannot be told from the message.
[[noreturn]] void failImport()
{
    clearErrors();
    throw CryptoError::keyImportFailed(-1);
}

[[noreturn]] void failEncryption()
{
    clearErrors();
    throw CryptoError::encryptionFailed(-1);
}

} // namespace

QString CryptoError::errorDescription() const
{
    // Without a default label, a compiler can warn when a new kind has no case. MalformedPublicKey
    // carries no code to show and takes the text after the switch.
    switch (m_kind) {
    case Kind::KeyImportFailed: return QStringLiteral("公钥导入失败 (%1)").arg(m_code);
    case Kind::EncryptionFailed: return QStringLiteral("密码加密失败 (%1)").arg(m_code);
    case Kind::MalformedPublicKey: break;
    }
    return QStringLiteral("公钥格式解析失败");
}

// Reads one tag, length and content, and moves past them. The end of the input and a broken
// element both give nullopt, and a failure may leave the offset inside the element, so callers
// stop at the first one.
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
    // Below 0x80 the byte is the length itself; otherwise its low seven bits count the length
    // bytes that follow. For 82 01 0A the count is 2 and the length 0x010A, 266. A lone 80, the
    // indefinite form that DER forbids, has count 0 and is refused.
    if (first >= 0x80) {
        const int count = first & 0x7f;
        if (count == 0 || count > 4 || size - m_offset < count)
            return std::nullopt;
        length = 0;
        for (int i = 0; i < count; ++i)
            length = (length << 8) | quint8(m_bytes.at(m_offset + i));
        m_offset += count;
    }
    // The offset never passes the size, so the difference is not negative and the cast keeps its
    // value. Once this check holds, the length also fits qsizetype for the two casts below.
    if (quint64(size - m_offset) < length)
        return std::nullopt;
    Element element{tag, m_bytes.mid(m_offset, qsizetype(length))};
    m_offset += qsizetype(length);
    return element;
}

void RSAPublicKey::Free::operator()(evp_pkey_st *key) const { LibCrypto::get()->EVP_PKEY_free(key); }

// Counts bits from the highest one set, skipping leading zero bytes. For the digits 00 01 00 01,
// three bytes remain and the lead 01 has seven zero bits: 24 - 7 = 17. An unreadable or all-zero
// modulus gives nullopt.
std::optional<int> RSACrypto::modulusBitLength(const QByteArray &pkcs1)
{
    const auto read = readModulus(pkcs1);
    if (!read)
        return std::nullopt;
    const QByteArray &digits = read->second;
    qsizetype start = 0;
    while (start < digits.size() && digits.at(start) == 0)
        ++start;
    if (start == digits.size())
        return std::nullopt;
    const auto lead = quint8(digits.at(start));
    return int(digits.size() - start) * 8 - std::countl_zero(lead);
}

// Expects SEQUENCE { SEQUENCE algorithm, BIT STRING key }. A fault in this outer shape throws
// malformedPublicKey; a key inside it that cannot be read or built throws keyImportFailed.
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
    // At least two bytes: the unused-bit count and one byte of key.
    if (!bitString || bitString->tag != TagBitString || bitString->content.size() < 2)
        throw CryptoError::malformedPublicKey();
    const QByteArray keyBytes = bitString->content.mid(1); // first byte: unused-bit count

    const int expectedBits = modulusBitLength(keyBytes).value_or(int(keyBytes.size()) * 8);

    const auto parts = modulusAndExponent(keyBytes);
    const LibCrypto *crypto = LibCrypto::get();
    if (!parts || !crypto)
        failImport();
    const BigNum n = toBigNum(*crypto, parts->first);
    const BigNum e = toBigNum(*crypto, parts->second);
    if (!n || !e || crypto->BN_is_zero(n.get()) || crypto->BN_is_zero(e.get()))
        failImport();

    // The builder keeps pointers to the pushed numbers and reads them in OSSL_PARAM_BLD_to_param,
    // so n and e must live until that call.
    const ParamBuilder builder(crypto->OSSL_PARAM_BLD_new());
    if (!builder || !crypto->OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get())
        || !crypto->OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
        failImport();
    const Params params(crypto->OSSL_PARAM_BLD_to_param(builder.get()));
    const KeyContext context(crypto->EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    if (!params || !context || crypto->EVP_PKEY_fromdata_init(context.get()) <= 0)
        failImport();
    EVP_PKEY *key = nullptr;
    if (crypto->EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0 || !key)
        failImport();
    // Takes ownership before the size check, so the key is freed if that check throws.
    RSAPublicKey result(key);
    // The key must be the size its own modulus says (a zero modulus falls back to the byte count and fails here).
    if (crypto->EVP_PKEY_get_bits(key) != expectedBits)
        failImport();
    return result;
}

// The padding is random, so equal plaintexts give different results. It also takes 2 * 32 + 2
// bytes of the modulus: a 2048-bit key has room for 256 - 66 = 190 bytes, and a longer plaintext
// ends in encryptionFailed.
QByteArray RSACrypto::encryptOAEPSHA256(const RSAPublicKey &key, const QByteArray &plaintext)
{
    // A key exists only once the library is loaded.
    const LibCrypto *crypto = LibCrypto::get();
    if (!crypto)
        failEncryption();
    const KeyContext context(crypto->EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    // The order matters: the settings need an initialised context, and the OAEP digest is accepted
    // only once OAEP padding is chosen. Whoever decrypts must use SHA-256 for both the digest and
    // MGF1.
    if (!context || crypto->EVP_PKEY_encrypt_init(context.get()) <= 0
        || crypto->EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) <= 0
        || crypto->EVP_PKEY_CTX_set_rsa_oaep_md(context.get(), crypto->EVP_sha256()) <= 0
        || crypto->EVP_PKEY_CTX_set_rsa_mgf1_md(context.get(), crypto->EVP_sha256()) <= 0)
        failEncryption();

    const auto *in = reinterpret_cast<const unsigned char *>(plaintext.constData());
    size_t outLength = 0;
    // With a null output this call encrypts nothing and only reports the room needed, 256 bytes
    // for a 2048-bit key.
    if (crypto->EVP_PKEY_encrypt(context.get(), nullptr, &outLength, in, size_t(plaintext.size())) <= 0
        || outLength == 0)
        failEncryption();
    QByteArray out(qsizetype(outLength), Qt::Uninitialized);
    if (crypto->EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char *>(out.data()), &outLength, in,
                                 size_t(plaintext.size()))
        <= 0)
        failEncryption();
    // The second call sets outLength to the bytes really written; cutting there keeps
    // uninitialized bytes out of the result.
    out.truncate(qsizetype(outLength));
    return out;
}

// Hashes the UTF-8 bytes and gives 64 lowercase hex digits, also for an empty text.
QString Hashing::sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}
