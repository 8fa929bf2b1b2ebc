/*
 * Makes RSA and P-256 keys with libcrypto, exports them, decrypts with the private half and builds
 * a certificate signed by its own key. A failed key generation leaves a KeyPair holding null,
 * which the later operations test for and answer with an empty result. Certificates, contexts and
 * BIOs sit in owning pointers, so an early return frees them, and PEM text is copied out of its
 * memory BIO before that BIO goes.
 */
#include "KeyKit.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace keykit {

namespace {

template<typename T, void (*Release)(T *)> struct Deleter {
    void operator()(T *p) const { Release(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using CtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;

QByteArray bioBytes(BIO *bio)
{
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(length));
}

bool addExtension(X509 *cert, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate stands as both issuer and subject, which lets the value "hash" digest its
    // public key; that key must therefore be set before this runs.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores a copy, so the extension made here is freed whether or not the add
    // succeeded.
    X509_EXTENSION_free(ext);
    return ok;
}

bool addName(X509_NAME *name, const char *field, const QByteArray &value)
{
    return X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                      reinterpret_cast<const unsigned char *>(value.constData()), int(value.size()), -1,
                                      0)
           == 1;
}

} // namespace

void KeyPair::Free::operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }

KeyPair KeyPair::rsa(unsigned bits) { return KeyPair(EVP_RSA_gen(bits)); }

KeyPair KeyPair::p256() { return KeyPair(EVP_EC_gen("P-256")); }

QByteArray KeyPair::spkiDer() const
{
    unsigned char *der = nullptr;
    // With der null on entry, i2d_PUBKEY allocates the buffer itself, which is why it is copied
    // and then released with OPENSSL_free.
    const int length = m_key ? i2d_PUBKEY(m_key.get(), &der) : 0;
    if (length <= 0)
        return {};
    QByteArray out(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    return out;
}

QByteArray KeyPair::privatePem() const
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!m_key || !bio
        || PEM_write_bio_PrivateKey_traditional(bio.get(), m_key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    return bioBytes(bio.get());
}

std::optional<QByteArray> KeyPair::decryptOaepSha256(const QByteArray &ciphertext) const
{
    if (!m_key || ciphertext.isEmpty())
        return std::nullopt;
    CtxPtr ctx(EVP_PKEY_CTX_new(m_key.get(), nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) <= 0
        || EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha256()) <= 0
        || EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha256()) <= 0)
        return std::nullopt;
    const auto *in = reinterpret_cast<const unsigned char *>(ciphertext.constData());
    size_t length = 0;
    if (EVP_PKEY_decrypt(ctx.get(), nullptr, &length, in, size_t(ciphertext.size())) <= 0)
        return std::nullopt;
    // The first call gives only an upper bound and the second sets the real length: with a
    // 2048-bit key and a 32-byte message, 256 bytes are reserved and 32 kept. An empty message
    // yields an empty array, not nullopt.
    QByteArray out(qsizetype(length), '\0');
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &length, in,
                         size_t(ciphertext.size()))
        <= 0)
        return std::nullopt;
    out.truncate(qsizetype(length));
    return out;
}

QByteArray selfSignedCertificatePem(const KeyPair &key, const CertificateRequest &request)
{
    X509Ptr cert(X509_new());
    if (!key.isValid() || !cert)
        return {};
    // Versions count from zero, so 2 means v3, the one that can carry extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return {};
    // A first byte of 0xff becomes 0x7f; with the top bit set, DER would need a seventeenth byte
    // to keep the number positive.
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starting an hour back admits clients whose clock is up to an hour slow. The end counts from
    // now, so the default 604800 seconds give a span of 608400.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), request.validSeconds);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    if (!addName(name, "O", request.organization) || !addName(name, "CN", "127.0.0.1"))
        return {};
    X509_set_issuer_name(cert.get(), name);
    // The certificate is its own trust anchor: a client that trusts it adds it as a CA certificate.
    QByteArray keyUsage = "critical,digitalSignature,keyCertSign";
    if (!request.extraKeyUsage.isEmpty())
        keyUsage += ',' + request.extraKeyUsage;
    if (!addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE")
        || !addExtension(cert.get(), NID_key_usage, keyUsage.constData())
        || !addExtension(cert.get(), NID_ext_key_usage, "serverAuth")
        || !addExtension(cert.get(), NID_subject_key_identifier, "hash")
        || !addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"))
        return {};
    // Signed last, because the signature covers the names, dates, key and extensions set above.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        return {};
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), cert.get()) != 1)
        return {};
    return bioBytes(bio.get());
}

} // namespace keykit
