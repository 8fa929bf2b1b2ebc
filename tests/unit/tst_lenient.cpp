/*
 * Table-driven Qt tests that pin how JSON values of differing kinds are read as text, integers,
 * booleans and nested objects, and how free text is trimmed or emptied. Qt Test runs each slot
 * ending in _data first, then calls the slot of the same name once per row. Readers that differ
 * only in their rules share a table, with one column of expected values each, so a single parsed
 * object is put to both. The last test checks the opposite case, a value that must be refused with
 * an exception.
 */
#include "Lenient.h"

#include "APIError.h"

#include <QJsonDocument>
#include <QtTest>

#include <limits>

namespace {

// The value under "v" of a JSON object text; "{}" gives a missing key.
QJsonObject object(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Both checks are needed: a top-level array parses without error and is still no object.
    // Aborting matters because doc.object() would otherwise give an empty object, and rows that
    // expect 0, false or empty text would pass on a broken fixture.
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
    // Each reader kind in both dialects side by side: the rows where the columns differ are the ones a field
    // read by the wrong rule gets wrong.
    void readsText_data()
    {
        // QTEST in the test slot looks up its expected value by column name, so these names must
        // match the strings used there.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("scalar");
        QTest::addColumn<QString>("orJson");
        // clang-format off
        QTest::newRow("missing") << QByteArray("{}") << "" << "";
        QTest::newRow("null") << QByteArray(R"({"v": null})") << "" << "";
        // In the raw literal \n stays a JSON escape that the parser decodes; in the expected text
        // it is already a real line break. Neither reader trims.
        QTest::newRow("text untouched") << QByteArray(R"({"v": "  a b \n"})") << "  a b \n" << "  a b \n";
        QTest::newRow("zero") << QByteArray(R"({"v": 0})") << "0" << "0";
        QTest::newRow("one") << QByteArray(R"({"v": 1})") << "1" << "1";
        QTest::newRow("whole") << QByteArray(R"({"v": 100})") << "100" << "100";
        QTest::newRow("whole written as real") << QByteArray(R"({"v": 12.0})") << "12" << "12";
        QTest::newRow("negative") << QByteArray(R"({"v": -5})") << "-5" << "-5";
        // This is -2^63. Expecting all nineteen digits rules out a detour through the short form
        // of a double.
        QTest::newRow("int64 min") << QByteArray(R"({"v": -9223372036854775808})") << "-9223372036854775808" << "-9223372036854775808";
        QTest::newRow("real") << QByteArray(R"({"v": 0.1})") << "0.1" << "0.1";
        QTest::newRow("real 12.5") << QByteArray(R"({"v": 12.5})") << "12.5" << "12.5";
        // 1e20 is past the int64 maximum of about 9.22e18, so the text keeps the real form with
        // its exponent.
        QTest::newRow("real beyond int64") << QByteArray(R"({"v": 1e20})") << "1e+20" << "1e+20";
        QTest::newRow("true") << QByteArray(R"({"v": true})") << "True" << "True";
        QTest::newRow("false") << QByteArray(R"({"v": false})") << "False" << "False";
        // The two text readers part here: scalarText gives nothing for a container, textOrJson
        // gives compact JSON, without the blank after the comma.
        QTest::newRow("array") << QByteArray(R"({"v": [1, "a"]})") << "" << R"([1,"a"])";
        QTest::newRow("object") << QByteArray(R"({"v": {"a": 1}})") << "" << R"({"a":1})";
        // clang-format on
    }
    void readsText()
    {
        QFETCH(QByteArray, json);
        const QJsonObject o = object(json);
        QTEST(scalarText(o, u"v"), "scalar");
        QTEST(textOrJson(o, u"v"), "orJson");
    }

    void readsInt_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("realText");
        QTest::addColumn<qint64>("trimmedDigits");
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        constexpr qint64 min = std::numeric_limits<qint64>::min();
        // clang-format off
        QTest::newRow("missing") << QByteArray("{}") << qint64(0) << qint64(0);
        QTest::newRow("null") << QByteArray(R"({"v": null})") << qint64(0) << qint64(0);
        QTest::newRow("whole") << QByteArray(R"({"v": 42})") << qint64(42) << qint64(42);
        QTest::newRow("whole written as real") << QByteArray(R"({"v": 7.0})") << qint64(7) << qint64(7);
        // 2^63-1 has no exact double; the nearest is 2^63. The row fails if whole numbers are read
        // by way of a double.
        QTest::newRow("int64 max") << QByteArray(R"({"v": 9223372036854775807})") << max << max;
        QTest::newRow("real truncated") << QByteArray(R"({"v": 42.9})") << qint64(42) << qint64(42);
        // Truncation goes towards zero, so -3.99 gives -3 where rounding down would give -4.
        QTest::newRow("negative real truncated") << QByteArray(R"({"v": -3.99})") << qint64(-3) << qint64(-3);
        // 1e19 lies above 2^63. One reader gives 0 for a number out of range, the other the
        // nearest limit, as the next two rows show for the low end and for 1e300.
        QTest::newRow("real beyond 2^63") << QByteArray(R"({"v": 1e19})") << qint64(0) << max;
        QTest::newRow("real below -2^63") << QByteArray(R"({"v": -1e19})") << qint64(0) << min;
        QTest::newRow("real far beyond") << QByteArray(R"({"v": 1e300})") << qint64(0) << max;
        QTest::newRow("text digits") << QByteArray(R"({"v": "42"})") << qint64(42) << qint64(42);
        QTest::newRow("text plus sign") << QByteArray(R"({"v": "+7"})") << qint64(7) << qint64(7);
        QTest::newRow("text negative") << QByteArray(R"({"v": "-12"})") << qint64(-12) << qint64(-12);
        // -2^63 has no positive counterpart in int64, so a parser that builds the positive value
        // first and negates it afterwards would overflow here.
        QTest::newRow("text int64 min") << QByteArray(R"({"v": "-9223372036854775808"})") << min << min;
        QTest::newRow("text lone minus") << QByteArray(R"({"v": "-"})") << qint64(0) << qint64(0);
        // From here to the hex prefix row, only intFromRealText accepts text that is a real
        // number: it parses and then truncates, so "-3.9" gives -3 and "1.5e2" gives 150. The
        // other reader wants a sign and decimal digits, and gives 0.
        QTest::newRow("text real truncated") << QByteArray(R"({"v": "-3.9"})") << qint64(-3) << qint64(0);
        QTest::newRow("text decimal point") << QByteArray(R"({"v": "4.2"})") << qint64(4) << qint64(0);
        QTest::newRow("text exponent") << QByteArray(R"({"v": "1.5e2"})") << qint64(150) << qint64(0);
        // A hexadecimal real: 1 times 2 to the power 4 is 16.
        QTest::newRow("text hex real") << QByteArray(R"({"v": "0x1p4"})") << qint64(16) << qint64(0);
        QTest::newRow("text hex prefix") << QByteArray(R"({"v": "0x10"})") << qint64(16) << qint64(0);
        // Text out of range gives 0 in both columns, unlike the JSON number 1e19 above, which
        // intFromTrimmedDigits limits to the maximum.
        QTest::newRow("text digits overflow") << QByteArray(R"({"v": "99999999999999999999"})") << qint64(0) << qint64(0);
        QTest::newRow("text just past int64") << QByteArray(R"({"v": "9223372036854775808"})") << qint64(0) << qint64(0);
        QTest::newRow("text infinity") << QByteArray(R"({"v": "inf"})") << qint64(0) << qint64(0);
        QTest::newRow("text nan") << QByteArray(R"({"v": "NaN"})") << qint64(0) << qint64(0);
        QTest::newRow("text digits then letters") << QByteArray(R"({"v": "12abc"})") << qint64(0) << qint64(0);
        // Here the roles swap: intFromTrimmedDigits drops blanks around the digits, while for
        // intFromRealText a single blank spoils the text.
        QTest::newRow("text leading blank") << QByteArray(R"({"v": " 12"})") << qint64(0) << qint64(12);
        QTest::newRow("text trailing blank") << QByteArray(R"({"v": "12 "})") << qint64(0) << qint64(12);
        QTest::newRow("text ideographic space and tab") << QByteArray("{\"v\": \"\u3000" "7\\t\"}") << qint64(0) << qint64(7);
        // A line break does not count as a blank, so even the trimming reader gives 0.
        QTest::newRow("text line break") << QByteArray(R"({"v": "42\n"})") << qint64(0) << qint64(0);
        QTest::newRow("text blank inside") << QByteArray(R"({"v": "4 2"})") << qint64(0) << qint64(0);
        QTest::newRow("text comma decimal") << QByteArray(R"({"v": "1,5"})") << qint64(0) << qint64(0);
        // These are Unicode digits outside ASCII, and neither reader takes them as digits.
        QTest::newRow("text full-width digits") << QByteArray(R"({"v": "１２"})") << qint64(0) << qint64(0);
        QTest::newRow("text empty") << QByteArray(R"({"v": ""})") << qint64(0) << qint64(0);
        QTest::newRow("true") << QByteArray(R"({"v": true})") << qint64(1) << qint64(1);
        QTest::newRow("false") << QByteArray(R"({"v": false})") << qint64(0) << qint64(0);
        // A list with one number is not unwrapped to that number.
        QTest::newRow("array") << QByteArray(R"({"v": [3]})") << qint64(0) << qint64(0);
        QTest::newRow("object") << QByteArray(R"({"v": {}})") << qint64(0) << qint64(0);
        // clang-format on
    }
    void readsInt()
    {
        QFETCH(QByteArray, json);
        const QJsonObject o = object(json);
        QTEST(intFromRealText(o, u"v"), "realText");
        QTEST(intFromTrimmedDigits(o, u"v"), "trimmedDigits");
    }

    void readsBool_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("yesOrY");
        QTest::addColumn<bool>("yesOrOn");
        // clang-format off
        QTest::newRow("missing") << QByteArray("{}") << false << false;
        QTest::newRow("null") << QByteArray(R"({"v": null})") << false << false;
        QTest::newRow("true") << QByteArray(R"({"v": true})") << true << true;
        QTest::newRow("false") << QByteArray(R"({"v": false})") << false << false;
        QTest::newRow("text Yes") << QByteArray(R"({"v": "Yes"})") << true << true;
        QTest::newRow("text TRUE") << QByteArray(R"({"v": "TRUE"})") << true << true;
        QTest::newRow("text 1") << QByteArray(R"({"v": "1"})") << true << true;
        // The word lists differ in one entry each: "y" counts only for boolFromYesOrY, "on" in
        // either case only for boolFromYesOrOn.
        QTest::newRow("text y") << QByteArray(R"({"v": "y"})") << true << false;
        QTest::newRow("text ON") << QByteArray(R"({"v": "ON"})") << false << true;
        QTest::newRow("text on") << QByteArray(R"({"v": "on"})") << false << true;
        QTest::newRow("text false") << QByteArray(R"({"v": "false"})") << false << false;
        QTest::newRow("text 0") << QByteArray(R"({"v": "0"})") << false << false;
        QTest::newRow("text no") << QByteArray(R"({"v": "no"})") << false << false;
        QTest::newRow("text empty") << QByteArray(R"({"v": ""})") << false << false;
        // Only boolFromYesOrOn trims blanks before it compares, and as with the integers a line
        // break is not trimmed.
        QTest::newRow("text leading blank") << QByteArray(R"({"v": " true"})") << false << true;
        QTest::newRow("text trailing blank") << QByteArray(R"({"v": "Yes "})") << false << true;
        QTest::newRow("text line break") << QByteArray(R"({"v": "yes\n"})") << false << false;
        QTest::newRow("number 2") << QByteArray(R"({"v": 2})") << true << true;
        QTest::newRow("number -1") << QByteArray(R"({"v": -1})") << true << true;
        QTest::newRow("number 0") << QByteArray(R"({"v": 0})") << false << false;
        QTest::newRow("number 1.0") << QByteArray(R"({"v": 1.0})") << true << true;
        // Both give false for 0.5, but 1.5 below is true for boolFromYesOrOn, which fits reading a
        // number by its whole part. boolFromYesOrY gives false for both fractions, and for 1e20,
        // which no int64 holds.
        QTest::newRow("number 0.5") << QByteArray(R"({"v": 0.5})") << false << false;
        QTest::newRow("number 1.5") << QByteArray(R"({"v": 1.5})") << false << true;
        QTest::newRow("number beyond int64") << QByteArray(R"({"v": 1e20})") << false << true;
        QTest::newRow("array") << QByteArray(R"({"v": [true]})") << false << false;
        QTest::newRow("object") << QByteArray(R"({"v": {"a": true}})") << false << false;
        // clang-format on
    }
    void readsBool()
    {
        QFETCH(QByteArray, json);
        const QJsonObject o = object(json);
        QTEST(boolFromYesOrY(o, u"v"), "yesOrY");
        QTEST(boolFromYesOrOn(o, u"v"), "yesOrOn");
    }

    void readsNestedObjects_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("objectKeys");
        QTest::addColumn<int>("listObjects");
        // clang-format off
        QTest::newRow("missing") << QByteArray("{}") << 0 << 0;
        QTest::newRow("null") << QByteArray(R"({"v": null})") << 0 << 0;
        QTest::newRow("object") << QByteArray(R"({"v": {"a": 1, "b": 2}})") << 2 << 0;
        QTest::newRow("list of objects, an empty one too") << QByteArray(R"({"v": [{"a": 1}, {}]})") << 0 << 2;
        // The list is all or nothing: one element of another kind empties the whole result instead
        // of being left out, so a count of 1 would be wrong here.
        QTest::newRow("one element not an object") << QByteArray(R"({"v": [{"a": 1}, 2]})") << 0 << 0;
        // Text that happens to hold JSON is not parsed a second time.
        QTest::newRow("text") << QByteArray(R"({"v": "{}"})") << 0 << 0;
        // clang-format on
    }
    void readsNestedObjects()
    {
        QFETCH(QByteArray, json);
        const QJsonObject o = object(json);
        // Sizes alone are compared. The cast matches the int columns, since QTEST compares values
        // of one type.
        QTEST(int(objectOrEmpty(o, u"v").size()), "objectKeys");
        QTEST(int(objectListOrEmpty(o, u"v").size()), "listObjects");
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
        // Only a single hyphen is a placeholder; two of them are ordinary text.
        QTest::newRow("two hyphens") << "--" << "--";
        QTest::newRow("word trimmed, case kept") << "  Abc\n" << "Abc";
        // The word contains "none", so this row fails if the placeholder is looked for inside the
        // text and not compared with the whole of it.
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
        // trimmedBlanks stops at the line break on each end, so the spaces behind it stay as well.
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
        // A string is refused even when its content would parse as an object.
        QTest::newRow("string") << QJsonValue(QStringLiteral("{}"));
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        // Undefined is what QJsonObject gives for a key it does not have, so this row stands for
        // an absent field.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
        // clang-format on
    }
    void requiresAnObject()
    {
        QFETCH(QJsonValue, value);
        // Only the exception's type is checked, not its message. The cast to void drops a result
        // the test has no use for.
        QVERIFY_THROWS_EXCEPTION(DecodingError, (void)requireObject(value, "Thing"));
    }
};

QTEST_GUILESS_MAIN(TestLenient)
#include "tst_lenient.moc"
