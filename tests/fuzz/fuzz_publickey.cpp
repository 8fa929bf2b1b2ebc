// The sign-in's key reply: the strict envelope reader, the base64 reader that skips line breaks, and the key
// import and encryption the sign-in does with what they give. The first byte picks the reading: the body as
// an envelope, the rest as the base64 text, or the rest as key bytes wrapped in base64 with noise between.
#include "FuzzSupport.h"

// The envelope and base64 readers are file-local to the sign-in; this target compiles that file itself
// (its definitions then stand in for the library's copy of it).
#include "APIClientLogin.cpp"

#include "Crypto.h"

#include <QJsonArray>

namespace {

/// RFC 4648 base64 with padding, written apart from Qt's: none for a wrong length, a character outside the
/// alphabet or padding anywhere but at the end.
std::optional<QByteArray> strictBase64(const QByteArray &text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    const auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        quint32 group = 0;
        for (int k = 0; k < 4; ++k) {
            const int v = k >= 4 - pad ? 0 : value(text[i + k]);
            if (v < 0)
                return std::nullopt;
            group = group << 6 | quint32(v);
        }
        out.append(char(group >> 16));
        if (pad < 2)
            out.append(char(group >> 8 & 0xff));
        if (pad < 1)
            out.append(char(group & 0xff));
    }
    return out;
}

QByteArray alphabetOnly(const QString &text)
{
    QByteArray kept;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 && (std::isalnum(int(u)) || u == '+' || u == '/' || u == '='))
            kept.append(char(u));
    }
    return kept;
}

void readBase64(const QString &text)
{
    const std::optional<QByteArray> decoded = decodeBase64Skipping(text);
    const std::optional<QByteArray> expected = strictBase64(alphabetOnly(text));
    FUZZ_CHECK(decoded.has_value() == expected.has_value());
    if (decoded)
        FUZZ_CHECK(*decoded == *expected);
}

/// Key bytes written as base64 and wrapped with the noise a reply may carry between the characters.
void roundTrip(const QByteArray &bytes, const QString &noise)
{
    const QString encoded = QString::fromLatin1(bytes.toBase64());
    QString wrapped;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (!noise.isEmpty() && i % 7 == 0)
            wrapped += noise;
        wrapped += encoded[i];
    }
    wrapped += noise;
    // Only characters outside the alphabet are noise; any others would change the key.
    if (!alphabetOnly(noise).isEmpty())
        return;
    FUZZ_CHECK(decodeBase64Skipping(wrapped) == bytes);
}

void useKey(const QByteArray &spki)
{
    try {
        const RSAPublicKey key = RSACrypto::publicKey(spki);
        const QByteArray ciphertext = RSACrypto::encryptOAEPSHA256(key, QByteArrayLiteral("{\"p\":\"p@ss\",\"ts\":1}"));
        FUZZ_CHECK(!ciphertext.isEmpty());
    } catch (const CryptoError &) {}
}

void readEnvelopeBody(const QByteArray &body)
{
    const std::optional<PublicKeyEnvelope> envelope = readEnvelope(body);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    const QJsonObject object = document.object();
    const QJsonValue alg = object.value(QLatin1String("alg"));
    const bool wellFormed = error.error == QJsonParseError::NoError && document.isObject()
                            && object.value(QLatin1String("key_id")).isString()
                            && object.value(QLatin1String("spki_b64")).isString()
                            && (alg.isUndefined() || alg.isNull() || alg.isString());
    FUZZ_CHECK(envelope.has_value() == wellFormed);
    if (!envelope)
        return;
    FUZZ_CHECK(envelope->keyId == object.value(QLatin1String("key_id")).toString());
    FUZZ_CHECK(envelope->spkiBase64 == object.value(QLatin1String("spki_b64")).toString());
    readBase64(envelope->spkiBase64);
    if (const auto spki = decodeBase64Skipping(envelope->spkiBase64))
        useKey(*spki);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest = fuzzBytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: readEnvelopeBody(rest); break;
    case 1: readBase64(QString::fromUtf8(rest)); break;
    default: {
        // The first bytes up to a NUL are the noise (as UTF-8), the rest the key.
        const qsizetype nul = rest.indexOf('\0');
        const QString noise = nul < 0 ? QString() : QString::fromUtf8(rest.left(nul));
        const QByteArray key = nul < 0 ? rest : rest.mid(nul + 1);
        roundTrip(key, noise);
        useKey(key);
        break;
    }
    }
    return 0;
}
