// The DER reader, on its own (every element, nested ones too) and as the sign-in uses it: importing the
// server's SubjectPublicKeyInfo and encrypting a password with the key it gives.
#include "FuzzSupport.h"

#include "Crypto.h"

namespace {

void walk(const QByteArray &bytes, int depth)
{
    DERReader reader(bytes);
    qsizetype taken = 0;
    while (const auto element = reader.next()) {
        taken += 2 + element->content.size();
        FUZZ_CHECK(taken <= bytes.size());
        if ((element->tag & 0x20) != 0 && depth < 16) // constructed: its content is more elements
            walk(element->content, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray der = fuzzBytes(data, size);
    walk(der, 0);
    if (const auto bits = RSACrypto::modulusBitLength(der))
        FUZZ_CHECK(*bits > 0 && *bits <= der.size() * 8);
    try {
        const RSAPublicKey key = RSACrypto::publicKey(der);
        (void)RSACrypto::encryptOAEPSHA256(key, QByteArrayLiteral("p@ssw0rd-密码"));
    } catch (const CryptoError &e) {
        (void)e.errorDescription();
    }
    return 0;
}
