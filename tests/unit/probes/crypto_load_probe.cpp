// Encrypts its second argument (hex) with the RSA key of its first (SPKI DER, hex) in a program that, like the
// app, does not link libcrypto. It reports whether the library was loaded before the first key import and
// after it, then the ciphertext in hex; tst_crypto runs it and decrypts what it prints.
#include "Crypto.h"

#include <QByteArray>

#include <cstdio>

#include <dlfcn.h>
#include <openssl/opensslv.h>

namespace {

bool libcryptoLoaded()
{
    const QByteArray soname = "libcrypto.so." + QByteArray::number(OPENSSL_VERSION_MAJOR);
    void *handle = dlopen(soname.constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    std::printf("loaded at start: %s\n", libcryptoLoaded() ? "yes" : "no");
    try {
        const RSAPublicKey key = RSACrypto::publicKey(QByteArray::fromHex(argv[1]));
        const QByteArray ciphertext = RSACrypto::encryptOAEPSHA256(key, QByteArray::fromHex(argv[2]));
        std::printf("loaded after: %s\n", libcryptoLoaded() ? "yes" : "no");
        std::printf("ciphertext: %s\n", ciphertext.toHex().constData());
    } catch (const CryptoError &e) {
        std::printf("error: %s\n", qPrintable(e.errorDescription()));
    }
    return 0;
}
