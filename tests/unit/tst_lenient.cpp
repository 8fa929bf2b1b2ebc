#include "Lenient.h"

#include "APIError.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// The value under "v" of a JSON object text; "{}" gives a missing key.
QJsonObject object(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad fixture %s", json.constData());
    return doc.object();
}

} // namespace

/// The tolerant readers: every JSON shape the back end sends, and what each reader makes of it.
class TestLenient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsString_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("missing") << QByteArray("{}") << "";
        QTest::newRow("null") << QByteArray(R"({"v": null})") << "";
        QTest::newRow("text untouched") << QByteArray(R"({"v": "  a b \n"})") << "  a b \n";
        QTest::newRow("whole") << QByteArray(R"({"v": 12})") << "12";
        QTest::newRow("whole written as real") << QByteArray(R"({"v": 12.0})") << "12";
        QTest::newRow("negative") << QByteArray(R"({"v": -5})") << "-5";
        QTest::newRow("int64 min") << QByteArray(R"({"v": -9223372036854775808})") << "-9223372036854775808";
        QTest::newRow("real") << QByteArray(R"({"v": 0.1})") << "0.1";
        QTest::newRow("real beyond int64") << QByteArray(R"({"v": 1e20})") << "1e+20";
        QTest::newRow("true") << QByteArray(R"({"v": true})") << "True";
        QTest::newRow("false") << QByteArray(R"({"v": false})") << "False";
        QTest::newRow("array") << QByteArray(R"({"v": [1]})") << "";
        QTest::newRow("object") << QByteArray(R"({"v": {"a": 1}})") << "";
        // clang-format on
    }
    void readsString()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(lenientString(object(json), u"v"), expected);
    }

    void readsInt_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("expected");
        // clang-format off
        QTest::newRow("missing") << QByteArray("{}") << qint64(0);
        QTest::newRow("null") << QByteArray(R"({"v": null})") << qint64(0);
        QTest::newRow("whole") << QByteArray(R"({"v": 42})") << qint64(42);
        QTest::newRow("whole written as real") << QByteArray(R"({"v": 7.0})") << qint64(7);
        QTest::newRow("int64 max") << QByteArray(R"({"v": 9223372036854775807})") << std::numeric_limits<qint64>::max();
        QTest::newRow("real truncated") << QByteArray(R"({"v": 3.99})") << qint64(3);
        QTest::newRow("negative real truncated") << QByteArray(R"({"v": -3.99})") << qint64(-3);
        QTest::newRow("real beyond 2^63") << QByteArray(R"({"v": 1e19})") << qint64(0);
        QTest::newRow("real below -2^63") << QByteArray(R"({"v": -1e19})") << qint64(0);
        QTest::newRow("text digits") << QByteArray(R"({"v": "42"})") << qint64(42);
        QTest::newRow("text plus sign") << QByteArray(R"({"v": "+7"})") << qint64(7);
        QTest::newRow("text negative") << QByteArray(R"({"v": "-12"})") << qint64(-12);
        QTest::newRow("text int64 min") << QByteArray(R"({"v": "-9223372036854775808"})") << std::numeric_limits<qint64>::min();
        QTest::newRow("text real truncated") << QByteArray(R"({"v": "-3.9"})") << qint64(-3);
        QTest::newRow("text exponent") << QByteArray(R"({"v": "1.5e2"})") << qint64(150);
        QTest::newRow("text hex real") << QByteArray(R"({"v": "0x1p4"})") << qint64(16);
        QTest::newRow("text digits overflow") << QByteArray(R"({"v": "99999999999999999999"})") << qint64(0);
        QTest::newRow("text just past int64") << QByteArray(R"({"v": "9223372036854775808"})") << qint64(0);
        QTest::newRow("text infinity") << QByteArray(R"({"v": "inf"})") << qint64(0);
        QTest::newRow("text nan") << QByteArray(R"({"v": "NaN"})") << qint64(0);
        QTest::newRow("text digits then letters") << QByteArray(R"({"v": "12abc"})") << qint64(0);
        QTest::newRow("text leading blank") << QByteArray(R"({"v": " 12"})") << qint64(0);
        QTest::newRow("text trailing blank") << QByteArray(R"({"v": "12 "})") << qint64(0);
        QTest::newRow("text comma decimal") << QByteArray(R"({"v": "1,5"})") << qint64(0);
        QTest::newRow("text full-width digits") << QByteArray(R"({"v": "１２"})") << qint64(0);
        QTest::newRow("text empty") << QByteArray(R"({"v": ""})") << qint64(0);
        QTest::newRow("true") << QByteArray(R"({"v": true})") << qint64(1);
        QTest::newRow("false") << QByteArray(R"({"v": false})") << qint64(0);
        QTest::newRow("array") << QByteArray(R"({"v": [3]})") << qint64(0);
        QTest::newRow("object") << QByteArray(R"({"v": {}})") << qint64(0);
        // clang-format on
    }
    void readsInt()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, expected);
        QCOMPARE(lenientInt(object(json), u"v"), expected);
    }

    void readsBool_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("expected");
        // clang-format off
        QTest::newRow("missing") << QByteArray("{}") << false;
        QTest::newRow("null") << QByteArray(R"({"v": null})") << false;
        QTest::newRow("true") << QByteArray(R"({"v": true})") << true;
        QTest::newRow("false") << QByteArray(R"({"v": false})") << false;
        QTest::newRow("text Yes") << QByteArray(R"({"v": "Yes"})") << true;
        QTest::newRow("text TRUE") << QByteArray(R"({"v": "TRUE"})") << true;
        QTest::newRow("text y") << QByteArray(R"({"v": "y"})") << true;
        QTest::newRow("text 1") << QByteArray(R"({"v": "1"})") << true;
        QTest::newRow("text false") << QByteArray(R"({"v": "false"})") << false;
        QTest::newRow("text 0") << QByteArray(R"({"v": "0"})") << false;
        QTest::newRow("text no") << QByteArray(R"({"v": "no"})") << false;
        QTest::newRow("text on") << QByteArray(R"({"v": "on"})") << false;
        QTest::newRow("text empty") << QByteArray(R"({"v": ""})") << false;
        QTest::newRow("text untrimmed") << QByteArray(R"({"v": " true"})") << false;
        QTest::newRow("number 2") << QByteArray(R"({"v": 2})") << true;
        QTest::newRow("number 0") << QByteArray(R"({"v": 0})") << false;
        QTest::newRow("number 1.0") << QByteArray(R"({"v": 1.0})") << true;
        QTest::newRow("number 0.5") << QByteArray(R"({"v": 0.5})") << false;
        QTest::newRow("array") << QByteArray(R"({"v": [true]})") << false;
        // clang-format on
    }
    void readsBool()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, expected);
        QCOMPARE(lenientBool(object(json), u"v"), expected);
    }

    void sanitizesPlaceholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("NULL with blanks") << " NULL \n" << "";
        QTest::newRow("None") << "None" << "";
        QTest::newRow("Nil") << "Nil" << "";
        QTest::newRow("lone hyphen with blanks") << "\t- " << "";
        QTest::newRow("two hyphens") << "--" << "--";
        QTest::newRow("word trimmed, case kept") << "  Abc\n" << "Abc";
        QTest::newRow("placeholder inside a word") << "nonexistent" << "nonexistent";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }
    void sanitizesPlaceholders()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(sanitizedOptionalText(text), expected);
    }

    void trimsBlanksOrAllWhitespace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("blanks");
        QTest::addColumn<QString>("whitespace");
        // clang-format off
        QTest::newRow("spaces and tabs") << " \tab c\t " << "ab c" << "ab c";
        QTest::newRow("line breaks kept by blank trim") << "\n a \n" << "\n a \n" << "a";
        QTest::newRow("only blanks") << " \t " << "" << "";
        QTest::newRow("ideographic and no-break spaces") << "\u3000a\u00A0" << "a" << "a";
        // clang-format on
    }
    void trimsBlanksOrAllWhitespace()
    {
        QFETCH(QString, text);
        QFETCH(QString, blanks);
        QFETCH(QString, whitespace);
        QCOMPARE(trimmedBlanks(text), blanks);
        QCOMPARE(trimmedWhitespace(text), whitespace);
    }

    void requiresAnObject_data()
    {
        QTest::addColumn<QJsonValue>("value");
        // clang-format off
        QTest::newRow("array") << QJsonValue(QJsonArray{1});
        QTest::newRow("string") << QJsonValue(QStringLiteral("{}"));
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
        // clang-format on
    }
    void requiresAnObject()
    {
        QFETCH(QJsonValue, value);
        QVERIFY_THROWS_EXCEPTION(DecodingError, (void)requireObject(value, "Thing"));
    }
};

QTEST_GUILESS_MAIN(TestLenient)
#include "tst_lenient.moc"
