/*
 * Checks public-key import, OAEP encryption and SHA-256 hashing, mostly against DER bytes
 * assembled by hand. Table-driven tests feed the element reader, the modulus measurement and the
 * import with input that breaks one rule at a time, so a failing row points at the rule.
 * Encryption is judged by a round trip: what the public half of one shared key pair encrypts, the
 * private half must decrypt. One test repeats that round trip in a separate process, to observe
 * when the crypto library gets loaded. Import failures are told apart by kind: a broken outer
 * structure, or a key that OpenSSL refuses.
 */
#include "Crypto.h"
#include "TestRsaKey.h"

#include <QProcess>
#include <QtTest>

#include <functional>

// QtTest keeps table cells by meta type, so a type used in addColumn and QFETCH has to be known to
// the meta-type system.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(CryptoError::Kind)

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so a typo in a literal shortens
// the bytes instead of failing.
QByteArray hex(const char *digits) { return QByteArray::fromHex(digits); }

/// The kind of the CryptoError thrown, or none when nothing was thrown.
std::optional<CryptoError::Kind> thrownKind(const std::function<void()> &call)
{
    // An exception of another type passes through and fails the running test instead of being
    // reported as a kind.
    try {
        call();
    } catch (const CryptoError &e) {
        return e.kind();
    }
    return std::nullopt;
}

} // namespace

/// The DER reader, the key import and RSA-OAEP-SHA256 through OpenSSL, and the hash of the fingerprint.
class TestCrypto : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests, which count on a 2048-bit modulus: the 256-byte ciphertext, the
    // 190-byte payload limit and the offsets in the "zero exponent" row follow from it.
    TestRsaKey m_key;

private Q_SLOTS:
    // QtTest runs this before the other tests and skips them when it fails, so none of them works
    // with an unusable key.
    void initTestCase() { QVERIFY(m_key.isValid()); }

    void derReaderReadsElements_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("elements"); // how many it reads before it gives none
        QTest::addColumn<QByteArray>("lastContent");

        // clang-format off
        QTest::newRow("short form, two elements") << hex("0201050403aabbcc") << 2 << hex("aabbcc");
        // 0x81 announces one length byte, and 0x80 then means 128, the smallest length that the
        // short form cannot express.
        QTest::newRow("long form, one length byte")
            << (hex("048180") + QByteArray(128, 'x')) << 1 << QByteArray(128, 'x');
        // 0x82 announces two length bytes, read with the high byte first: 01 00 is 256.
        QTest::newRow("long form, two length bytes")
            << (hex("04820100") + QByteArray(256, 'y')) << 1 << QByteArray(256, 'y');
        QTest::newRow("empty content") << hex("0500") << 1 << QByteArray();
        QTest::newRow("one byte only") << hex("30") << 0 << QByteArray();
        // 0x80 is BER's indefinite length, which DER does not allow.
        QTest::newRow("long form with no length bytes") << hex("3080") << 0 << QByteArray();
        // The five bytes 00 00 00 00 01 spell a length of 1 and one content byte follows, so the
        // number of length bytes is the sole reason to reject it.
        QTest::newRow("five length bytes") << hex("30850000000001ff") << 0 << QByteArray();
        QTest::newRow("length bytes cut off") << hex("308201") << 0 << QByteArray();
        QTest::newRow("length past the end") << hex("0405aabb") << 0 << QByteArray();
        // Four length bytes of 0xff: must not wrap the offset around.
        QTest::newRow("largest four-byte length") << hex("3084ffffffff00") << 0 << QByteArray();
        // The second element claims 10 bytes and has one. The first still counts, so the last
        // content stays 01.
        QTest::newRow("second element runs past the end") << hex("020101040a00") << 1 << hex("01");
        // clang-format on
    }

    void derReaderReadsElements()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, elements);
        QFETCH(QByteArray, lastContent);

        DERReader reader(bytes);
        int read = 0;
        QByteArray last;
        while (const auto element = reader.next()) {
            ++read;
            last = element->content;
            // Ends the loop if the reader keeps returning elements without moving forward.
            QVERIFY(read <= elements);
        }
        QCOMPARE(read, elements);
        QCOMPARE(last, lastContent);
    }

    void modulusBitLength_data()
    {
        QTest::addColumn<QByteArray>("pkcs1");
        QTest::addColumn<std::optional<int>>("bits");

        const QByteArray e = derElement(0x02, hex("010001"));
        // 257 bytes: a zero, then 256 bytes of 0xc5. DER integers are signed, so the zero keeps a
        // modulus with its top bit set positive. It must not count: 256 * 8 = 2048.
        QByteArray modulus2048(257, char(0xc5));
        modulus2048[0] = 0;
        // clang-format off
        QTest::newRow("2048 bits behind a zero byte")
            << derElement(0x30, derElement(0x02, modulus2048) + e) << std::optional<int>(2048);
        // 00 adds nothing, 01 adds one bit and ff adds eight, which makes 9.
        QTest::newRow("leading zero bits of the first byte")
            << derElement(0x30, derElement(0x02, hex("0001ff")) + e) << std::optional<int>(9);
        // A modulus without a set bit gives no length at all, rather than a length of 0.
        QTest::newRow("all zero") << derElement(0x30, derElement(0x02, hex("000000")) + e) << std::optional<int>();
        QTest::newRow("not a sequence") << derElement(0x31, derElement(0x02, hex("ff")) + e) << std::optional<int>();
        QTest::newRow("first element not an integer")
            << derElement(0x30, derElement(0x04, hex("ff")) + e) << std::optional<int>();
        QTest::newRow("empty") << QByteArray() << std::optional<int>();
        // clang-format on
    }

    void modulusBitLength()
    {
        QFETCH(QByteArray, pkcs1);
        QFETCH(std::optional<int>, bits);
        QCOMPARE(RSACrypto::modulusBitLength(pkcs1), bits);
    }

    void encryptsWhatThePrivateKeyDecrypts()
    {
        const RSAPublicKey key = RSACrypto::publicKey(m_key.spkiDER());
        const QByteArray payload = QByteArrayLiteral("{\"p\":\"pa\\\"ss\",\"ts\":1700000000}");
        const QByteArray first = RSACrypto::encryptOAEPSHA256(key, payload);
        // An RSA ciphertext is as long as the modulus, whatever the payload's size: 2048 / 8 = 256
        // bytes.
        QCOMPARE(first.size(), 256);
        QCOMPARE(m_key.decrypt(first), std::optional<QByteArray>(payload));
        // OAEP is randomised: the same text never gives the same ciphertext twice.
        QVERIFY(RSACrypto::encryptOAEPSHA256(key, payload) != first);
    }

    // The app does not link libcrypto, so that it does not load with every launch: the first key import loads
    // it, and what a program without the link encrypts is what the private key decrypts.
    void encryptsInAProgramThatDoesNotLinkTheLibrary()
    {
        const QByteArray payload = QByteArrayLiteral("{\"p\":\"secret\",\"ts\":1700000000}");
        QProcess probe;
        // Key and payload travel as hex, so that binary bytes and quotes survive the command line.
        probe.start(QStringLiteral(VANTREL_CRYPTO_LOAD_PROBE),
                    {QString::fromLatin1(m_key.spkiDER().toHex()), QString::fromLatin1(payload.toHex())});
        QVERIFY(probe.waitForFinished(30000));
        QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0,
                 qPrintable(QString::fromUtf8(probe.readAllStandardError())));
        const QList<QByteArray> lines = probe.readAllStandardOutput().split('\n');
        // Three lines, each ended by a newline, split into four parts, the last one empty.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), QByteArrayLiteral("loaded at start: no"));
        QCOMPARE(lines.at(1), QByteArrayLiteral("loaded after: yes"));
        QVERIFY2(lines.at(2).startsWith("ciphertext: "), lines.at(2).constData());
        // 12 is the length of the "ciphertext: " prefix checked above.
        QCOMPARE(m_key.decrypt(QByteArray::fromHex(lines.at(2).mid(12))), std::optional<QByteArray>(payload));
    }

    void algorithmIdentifierIsNotExamined()
    {
        // An EC algorithm identifier around an RSA key: still imported as RSA.
        const QByteArray ecAlgorithm = derElement(0x06, hex("2a8648ce3d0201"))
                                       + derElement(0x06, hex("2a8648ce3d030107"));
        const RSAPublicKey key = RSACrypto::publicKey(spkiAround(m_key.pkcs1DER(), ecAlgorithm));
        const QByteArray ciphertext = RSACrypto::encryptOAEPSHA256(key, "x");
        QCOMPARE(m_key.decrypt(ciphertext), std::optional<QByteArray>("x"));
        // Bytes after the bit string and after the outer sequence are ignored.
        const QByteArray rsaAlgorithm = derElement(0x06, hex("2a864886f70d010101")) + derElement(0x05, {});
        // A bit string's content starts with the count of unused bits in its last byte, here 0;
        // the key follows it.
        const QByteArray bitString = derElement(0x03, QByteArray(1, '\0') + m_key.pkcs1DER());
        const QByteArray padded = derElement(0x30, derElement(0x30, rsaAlgorithm) + bitString + hex("0500"))
                                  + hex("0500");
        QVERIFY(RSACrypto::publicKey(padded).get());
    }

    void importFailures_data()
    {
        QTest::addColumn<QByteArray>("spki");
        QTest::addColumn<CryptoError::Kind>("kind");

        // Malformed means the walk through the outer structure failed; refused means that walk
        // succeeded and the key inside was rejected.
        const auto malformed = CryptoError::Kind::MalformedPublicKey;
        const auto refused = CryptoError::Kind::KeyImportFailed;
        const QByteArray algorithm = derElement(0x30, derElement(0x06, hex("2a864886f70d010101")));
        // clang-format off
        QTest::newRow("empty") << QByteArray() << malformed;
        QTest::newRow("not a sequence") << derElement(0x31, algorithm + derElement(0x03, hex("0000"))) << malformed;
        QTest::newRow("no algorithm sequence") << derElement(0x30, derElement(0x03, hex("0000"))) << malformed;
        QTest::newRow("no bit string") << derElement(0x30, algorithm) << malformed;
        // The single byte is the count of unused bits, which leaves no key bytes behind it.
        QTest::newRow("bit string of one byte") << derElement(0x30, algorithm + derElement(0x03, hex("00"))) << malformed;
        QTest::newRow("octet string instead of bit string")
            << derElement(0x30, algorithm + derElement(0x04, QByteArray(1, '\0') + m_key.pkcs1DER())) << malformed;
        QTest::newRow("long length with no length bytes") << hex("3080") << malformed;
        // The length bytes spell 16 and 16 bytes follow, so again just the count of length bytes
        // is wrong.
        QTest::newRow("length of five bytes") << (hex("30850000000010") + QByteArray(16, '\0')) << malformed;
        QTest::newRow("outer length past the end") << m_key.spkiDER().chopped(1) << malformed;

        // The structure is right, but the bit string does not hold an RSA key OpenSSL accepts.
        QTest::newRow("EC point in the bit string") << spkiAround(hex("04") + QByteArray(64, '\x11')) << refused;
        QTest::newRow("all-zero modulus")
            << spkiAround(derElement(0x30, derElement(0x02, hex("0000")) + derElement(0x02, hex("010001")))) << refused;
        // Skips the 4-byte sequence header and keeps the whole modulus element: a 4-byte header
        // plus 257 bytes is 261. The exponent after it is replaced by zero.
        QTest::newRow("zero exponent")
            << spkiAround(derElement(0x30, m_key.pkcs1DER().mid(4, 261) + derElement(0x02, hex("00")))) << refused;
        // clang-format on
    }

    void importFailures()
    {
        QFETCH(QByteArray, spki);
        QFETCH(CryptoError::Kind, kind);
        // An import that succeeds yields no kind, so it fails the comparison too.
        QCOMPARE(thrownKind([&] { (void)RSACrypto::publicKey(spki); }), std::optional(kind));
    }

    void payloadLongerThanTheKeyAllowsFails()
    {
        // RSA-OAEP-SHA256 with a 2048-bit key takes at most 256 - 2 * 32 - 2 = 190 bytes.
        const RSAPublicKey key = RSACrypto::publicKey(m_key.spkiDER());
        QCOMPARE(m_key.decrypt(RSACrypto::encryptOAEPSHA256(key, QByteArray(190, 'a'))),
                 std::optional<QByteArray>(QByteArray(190, 'a')));
        // Caught here rather than through thrownKind because the error's text is checked as well
        // as its kind.
        try {
            (void)RSACrypto::encryptOAEPSHA256(key, QByteArray(191, 'a'));
            QFAIL("a payload of 191 bytes was encrypted");
        } catch (const CryptoError &e) {
            QCOMPARE(e.kind(), CryptoError::Kind::EncryptionFailed);
            QCOMPARE(e.errorDescription(), QStringLiteral("密码加密失败 (-1)"));
        }
    }

    void errorTexts()
    {
        QCOMPARE(CryptoError::keyImportFailed(-1).errorDescription(), QStringLiteral("公钥导入失败 (-1)"));
        QCOMPARE(CryptoError::encryptionFailed(-1).errorDescription(), QStringLiteral("密码加密失败 (-1)"));
        QCOMPARE(CryptoError::malformedPublicKey().errorDescription(), QStringLiteral("公钥格式解析失败"));
    }

    void sha256Hex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        // clang-format off
        QTest::newRow("abc") << QStringLiteral("abc")
                             << QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        QTest::newRow("empty") << QString()
                               << QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        // Pins the encoding: hashing the same text as UTF-16, for instance, would give another
        // digest.
        QTest::newRow("UTF-8 of Chinese") << QStringLiteral("中文|x")
                                          << QStringLiteral("8b3b7b54c55b135676842661c0097dce8c68da1f88945d36285ab9dca307d7d8");
        // clang-format on
    }

    void sha256Hex()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        // The comparison is case-sensitive, so the digest has to come in lower-case hex.
        QCOMPARE(Hashing::sha256Hex(text), digest);
    }
};

// Supplies a main() with a QCoreApplication and no GUI. The moc output is included below it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestCrypto)
#include "tst_crypto.moc"
