// The card export read whole by its reader must give exactly what the general path (QJsonDocument, then
// Card::fromJson for each element) gives: the plain shape through the fast pass, every other shape through the
// general decode, with the client's errors.
#include "APIClient.h"
#include "APIError.h"
#include "CardExportReader.h"
#include "CardModels.h"
#include "Utf8.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

#include <optional>

namespace {

/// The general path: the list, or none where it fails.
std::optional<QList<Card>> qtDecode(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // A body that parses but has an object at its top gives none here too, so this path reads only
    // a bare list.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<Card> cards;
    try {
        for (const QJsonValue &v : doc.array())
            cards.append(Card::fromJson(v));
    } catch (const DecodingError &) {
        // One element that cannot be read discards the whole list, including the cards already
        // collected before it.
        return std::nullopt;
    }
    return cards;
}

/// The general path keeps a mark that opens a value's text, which Qt's parser alone drops.
std::optional<QList<Card>> generalDecode(const QByteArray &body)
{
    // When escapeOpeningMarks hands back no new body, the original bytes are decoded as they are.
    return qtDecode(CardExportReader::escapeOpeningMarks(body).value_or(body));
}

// Both the reader and the client get this same path, so a difference between their errors cannot
// come from it.
const QString kPath = QStringLiteral("/admin/card/export/json");

/// What the reader makes of a whole body: the cards or the error's kind and text, and how many slices the fast
/// pass refused.
struct Read {
    // Stays without a value when an APIError was thrown. An export of no cards is different: it
    // holds an empty list.
    std::optional<QList<Card>> cards;
    // Remains {0, ""} on success, so two successful reads compare equal here and the tests can
    // compare both fields without first asking which one applies.
    QPair<int, QString> error;
    // Only readWhole sets this; a Read made by client() keeps 0, which says nothing about the fast
    // pass.
    int refused = 0;
};

// Feeds the body in a single call and then calls finish(), which either yields the store or
// throws. Only APIError is turned into a result; another exception would leave the function and
// fail the test.
Read readWhole(const QByteArray &body)
{
    Read r;
    CardExportReader reader(kPath);
    reader.feed(body);
    try {
        const CardStore store = reader.finish();
        QList<Card> cards;
        for (qsizetype i = 0; i < store.size(); ++i)
            cards.append(store.card(i));
        // Assigned after the last card has been taken from the store, so an APIError on the way
        // never leaves a partial list behind.
        r.cards = cards;
    } catch (const APIError &e) {
        r.error = {int(e.kind()), e.payload()};
    }
    // Read after finish() on both the success and the error path, because a slice can be refused
    // and still give its cards through the general decode.
    r.refused = reader.refusedSlices();
    return r;
}

/// The client's decode of the whole body, in the same terms.
Read client(const QByteArray &body)
{
    Read r;
    try {
        r.cards = APIClient::decodeJSONArrayBody<Card>(kPath, body);
    } catch (const APIError &e) {
        r.error = {int(e.kind()), e.payload()};
    }
    return r;
}

// Builds one card with three fixed members, followed by the given ones. Naming id, key or status
// in `members` therefore makes that member appear twice, which the row for a repeated member
// relies on; rows that need another key write the whole object themselves.
QByteArray card(const QByteArray &members)
{
    // The comma is added only when there are members, since card({}) would otherwise end in a
    // trailing comma and no longer be valid JSON.
    return "{\"id\":1,\"key\":\"K-1\",\"status\":\"unused\"" + (members.isEmpty() ? QByteArray() : "," + members) + "}";
}

QByteArray list(const QList<QByteArray> &cards) { return '[' + cards.toList().join(',') + ']'; }

/// An export of a few megabytes, which the reader takes in slices; `fault` (a member) goes into card `at`.
QByteArray severalSlices(const QByteArray &fault = {}, int at = -1)
{
    // Each gap holds exactly one comma, with different blanks around it. Card i is preceded by
    // gaps[i % 5], so a card whose number is a multiple of 5 has a bare comma directly before its
    // brace; a row below searches for that at card 8000.
    const char *gaps[] = {",", " ,", ", ", "\n,\r\n", "\t , \t"};
    QByteArray joined = "[";
    for (int i = 0; i < 12000; ++i) {
        if (i)
            joined += gaps[i % 5];
        // Cards differ in length because remarks runs from 0 to 96 letters, so slice ends do not
        // fall at a regular distance. Software has five values that keep repeating. Card 100, for
        // example, has key VT-791900, status used, the software ending in 0 and three letters of
        // remarks. The fault goes last, so naming a member the card already has makes it a
        // repeated one.
        joined += R"({"id":)" + QByteArray::number(i) + R"(,"key":"VT-)" + QByteArray::number(i * 7919)
                  + R"(","status":")" + (i % 3 ? "used" : "unused") + R"(","software":"演示软件 )"
                  + QByteArray::number(i % 5) + R"(","remarks":")" + QByteArray(i % 97, 'r')
                  + R"(","expire_date":"2027-01-01 08:00:00","hwid":"HW-)" + QByteArray::number(i) + "\""
                  + (i == at ? "," + fault : QByteArray()) + "}";
    }
    joined += "]";
    return joined;
}

// Writes the fields of a card as one line, so that a failed comparison shows which value differs.
QString describe(const Card &c)
{
    // Each arg call fills the lowest-numbered places still open: %1 the id, %2 to %4 three texts,
    // %5 and %6 the numbers, %7 to %13 the other seven texts. A new field needs a new place and
    // its argument at the matching position.
    return QStringLiteral("{%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12|%13}")
        .arg(c.id)
        .arg(c.key, c.status, c.durationUnit)
        .arg(c.durationValue)
        .arg(c.unbindCount)
        .arg(c.hwid, c.expireDate, c.firstIP, c.softwareName, c.lastSeenAt, c.remarks, c.bannedAt);
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data is not a test itself: it fills
// the table of bodies, and the slot of the same name without the ending runs once for each row.
class TestCardExport : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatTheGeneralPathReads_data();
    void readsWhatTheGeneralPathReads();
    void leavesOtherShapesToTheGeneralPath_data();
    void leavesOtherShapesToTheGeneralPath();
    void repeatedValuesStayPerField();
    void mutatedExportsNeverDisagree();
    void readerFallsBackWithTheGeneralPathsErrors();
    void looksLikeJSONAsTheStrictDecoderReadsTheBody();
};

// Each row must be valid JSON that the fast pass takes without refusing a slice. A body that is
// read correctly but only through the general decode belongs in the other table.
void TestCardExport::readsWhatTheGeneralPathReads_data()
{
    QTest::addColumn<QByteArray>("body");
    const QByteArray full =
        R"({"id":7,"key":"VT-0001","status":"used","duration_unit":"day","duration_value":30,"unbind_count":2,)"
        R"("hwid":"HW-9","expire_date":"2027-01-01 08:00:00","first_ip":"203.0.113.1","software":"演示软件",)"
        R"("last_seen_at":"2026-12-01 08:00:00","remarks":"渠道 A","banned_at":null})";
    // clang-format off
    QTest::newRow("empty") << QByteArray(" [ ]\r\n");
    // The same card twice also checks that a repeated id is kept as two cards, not merged.
    QTest::newRow("every field") << list({full, full});
    QTest::newRow("blanks between tokens") << QByteArray("\t[ {\n\"id\" : 3 ,\r\"key\":\"k\" } , { } ]  ");
    QTest::newRow("missing and null fields") << list({"{}", R"({"id":null,"key":null,"duration_value":null})"});
    // Covers the eight short escapes of JSON. The raw string literal passes the backslashes
    // through to the body unchanged.
    QTest::newRow("escapes") << list({card(R"("remarks":"a\"b\\c\/d\be\ff\ng\rh\ti")")});
    QTest::newRow("unicode escapes") << list({card(R"("software":"\u6f14\u793A \ud83d\ude00 \u0000 \u00e9")")});
    // The characters take two, three and four bytes; the last one is U+FFFD itself, which is valid
    // input and must not be mistaken for the sign of a failed decode.
    QTest::newRow("raw UTF-8 of every length") << list({card("\"remarks\":\"é 演 😀 \xef\xbf\xbd\"")});
    // U+FFFE, U+FFFF, U+FDD0 and U+10FFFF are well-formed in UTF-8 although they are
    // noncharacters, so they must be read and not refused.
    QTest::newRow("noncharacters") << list({card("\"remarks\":\"\xef\xbf\xbe\xef\xbf\xbf\\ufdd0\xf4\x8f\xbf\xbf\"")});
    // The bytes EF BB BF are the mark U+FEFF. The literal before the 8 is split in two because a
    // hex escape takes every hex digit that follows, and the 8 would become part of it.
    QTest::newRow("marks and noncharacters at the start and after escapes, raw and escaped")
        << list({card("\"hwid\":\"\\ufeffH\",\"remarks\":\"\\u4e2d\xef\xbb\xbf\",\"software\":\"\xef\xbb\xbf\\n\xef\xbf\xbe\""),
                 R"({"id":"\ufeff7","key":"\ufeffK1","status":"\uffff","remarks":"\ufeffR","first_ip":"\ufdd0"})",
                 "{\"id\":\"\xef\xbb\xbf" "8\",\"key\":\"\xef\xbb\xbfK1\",\"remarks\":\"\\t\xef\xbb\xbf \",\"hwid\":\"\xef\xbf\xbf\"}"});
    QTest::newRow("placeholders cleaned, key and status kept")
        << list({R"({"id":1,"key":" none ","status":"NULL","hwid":"none","first_ip":" Nil ","software":"-",)"
                 R"("remarks":"  渠道  ","expire_date":"\n2027\t","banned_at":"\u3000x\u3000"})"});
    QTest::newRow("numbers where texts are read")
        << list({R"({"id":2,"key":123,"status":-4,"remarks":0,"software":999999999999999})"});
    // No expected numbers are written down: what a text such as "1e2" or "2.9" gives is whatever
    // the general path gives.
    QTest::newRow("texts where numbers are read")
        << list({R"({"id":"12","duration_value":" 7 ","unbind_count":"1e2","key":"k"})",
                 R"({"id":"abc","duration_value":"-3","unbind_count":"2.9"})"});
    QTest::newRow("negative and zero integers") << list({R"({"id":-9,"duration_value":0,"unbind_count":-10})"});
    QTest::newRow("unknown members of every scalar kind")
        << list({card(R"("y":true,"z":false,"w":null,"v":"\u00e9","u":-0,"t":"s","n":12)")});
    QTest::newRow("unknown member named like a known one in another case") << list({card(R"("ID":5,"Key":"x")")});
    QTest::newRow("a member name outside ASCII") << QByteArray("[{\"键\":\"x\",\"id\":2}]");
    // Besides the two ends of the range, 12345678901234567 is odd and above 2^53, so a double
    // cannot hold it exactly.
    QTest::newRow("whole numbers to the ends of 64 bits")
        << list({R"({"id":9223372036854775807,"duration_value":-9223372036854775808,"unbind_count":12345678901234567})",
                 R"({"id":"9223372036854775807","duration_value":"-9223372036854775808","unbind_count":"+7"})"});
    QTest::newRow("minus zero in known fields") << list({card(R"("duration_value":-0,"remarks":-0)")});
    QTest::newRow("booleans in known fields")
        << list({card(R"("remarks":true,"hwid":false,"duration_value":true,"unbind_count":false)")});
    QTest::newRow("texts a number reader reads as reals or not at all")
        << list({R"({"id":"9223372036854775808","duration_value":"0x10","unbind_count":"-1e2"})",
                 R"({"id":"inf","duration_value":" 1","unbind_count":"1.5e400"})"});
    // These spaces take two or three bytes in UTF-8, such as C2 A0 for U+00A0 and E3 80 80 for
    // U+3000, so trimming that looks only at single ASCII bytes would miss them.
    QTest::newRow("white space outside ASCII around placeholders, raw and escaped")
        << list({card("\"remarks\":\"\xc2\xa0none\xc2\xa0\",\"hwid\":\"\xe3\x80\x80null\",\"software\":\"\xc2\x85-\","
                      "\"first_ip\":\"\xe2\x80\xa8nil\xe2\x80\xa9\""),
                 card(R"("remarks":"\u00a0NONE\u2028","hwid":"\u3000\u3000","software":"\u205f-\u202f")")});
    // U+0130 lower-cases to an i and a combining dot, so the lowered text is longer than the one
    // it came from and must not be taken for "nil".
    QTest::newRow("letters that lower-case to more than one") << list({card(R"("remarks":"N\u0130L","hwid":"n\u0130l")")});
    // In "x\\" the quote after the second backslash does close the text, while in "\"" the middle
    // quote does not. Looking at just the one byte before a quote cannot tell these apart.
    QTest::newRow("texts with escaped quotes at their ends and blanks after them")
        << QByteArray(R"([ { "id" : 1 , "key" : "\"k\"" , "remarks" : "x\\" , "y" : "\"" } ])");
    // clang-format on

    // Texts are looked at in blocks: an escape, a quote or a byte outside ASCII at every place of a text up to
    // three blocks long, with quotes and backslashes right behind the text's end.
    QList<QByteArray> placed;
    // With 40 lengths, every place in each and three odd pieces, this makes 820 times 3, or 2460
    // cards.
    for (int length = 1; length <= 40; ++length) {
        for (int at = 0; at < length; ++at) {
            for (const QByteArray &odd : {QByteArray("\\n"), QByteArray("\\\""), QByteArray("\xc3\xa9")}) {
                // The odd piece counts as one place but takes two bytes, so the text is length + 1
                // bytes long. Length 3 with the escape at place 1 gives the four bytes a,
                // backslash, n, b.
                const QByteArray text = QByteArray(at, 'a') + odd + QByteArray(length - at - 1, 'b');
                // The id is the card's index in the list, so a failed comparison names the card
                // and from it the length and place.
                placed << R"({"id":)" + QByteArray::number(placed.size()) + R"(,"key":")" + text + R"(","remarks":")"
                              + text + R"(","x":"\"\\"})";
            }
        }
    }
    QTest::newRow("odd bytes at every place of a text") << list(placed);

    // Past 256 KiB the cards are built slice by slice: slices end between cards however the blanks and commas
    // fall, and repeated texts are shared only within a slice.
    QTest::newRow("an export of several slices") << severalSlices();
}

void TestCardExport::readsWhatTheGeneralPathReads()
{
    QFETCH(QByteArray, body);
    const std::optional<QList<Card>> general = generalDecode(body);
    // Without this check a row with a broken body would have nothing to be compared with, and the
    // line that dereferences the list below would be undefined.
    QVERIFY2(general, "the fixture must be a valid export");
    const Read fast = readWhole(body);
    QVERIFY2(fast.cards, qPrintable(fast.error.second));
    QCOMPARE(fast.refused, 0); // the plain shape goes through the fast pass
    // The described texts are compared first because their failure message shows the differing
    // values; the comparison of the cards themselves then uses Card's own equality, whatever
    // describe prints.
    QStringList got, want;
    for (const Card &c : *fast.cards)
        got << describe(c);
    for (const Card &c : *general)
        want << describe(c);
    QCOMPARE(got, want);
    QCOMPARE(*fast.cards, *general);
}

// The rows mix bodies that decode, such as nested values and fractions, with bodies that fail. The
// table does not say which is which; the test takes that from the client's decode.
void TestCardExport::leavesOtherShapesToTheGeneralPath_data()
{
    QTest::addColumn<QByteArray>("body");
    // clang-format off
    QTest::newRow("an object around the list") << QByteArray(R"({"items":[{"id":1}]})");
    QTest::newRow("an element that is not an object") << QByteArray("[{\"id\":1},2]");
    QTest::newRow("a fraction") << list({card(R"("duration_value":1.5)")});
    QTest::newRow("an exponent") << list({card(R"("unbind_count":1e2)")});
    QTest::newRow("a fraction in an unknown member") << list({card(R"("x":1.5e-3)")});
    QTest::newRow("a bad literal in an unknown member") << list({card(R"("x":tru)")});
    QTest::newRow("a nested value") << list({card(R"("extra":{"a":1})")});
    QTest::newRow("a nested list") << list({card(R"("extra":[1])")});
    QTest::newRow("a member given twice") << list({card(R"("key":"other")")});
    // The escaped name spells key once decoded, so comparing its raw bytes with the known names is
    // not enough.
    QTest::newRow("an escaped member name") << QByteArray(R"([{"k\u0065y":"x"}])");
    QTest::newRow("a member name opened by a mark") << QByteArray("[{\"\xef\xbb\xbfkey\":\"x\",\"id\":1}]");
    QTest::newRow("a lone high surrogate") << list({card(R"("remarks":"\ud800x")")});
    QTest::newRow("a lone low surrogate") << list({card(R"("remarks":"\udc00")")});
    // A high surrogate must be followed by one from DC00 to DFFF; 0041 is an ordinary letter.
    QTest::newRow("a surrogate pair cut short") << list({card(R"("remarks":"\ud83d\u0041")")});
    QTest::newRow("a bad escape") << list({card(R"("remarks":"\x41")")});
    QTest::newRow("a short unicode escape") << list({card(R"("remarks":"\u12")")});
    QTest::newRow("bad UTF-8") << list({card("\"remarks\":\"\xff\"")});
    // C0 AF would be a slash written in two bytes, a longer form than needed, which UTF-8 forbids.
    QTest::newRow("overlong UTF-8") << list({card("\"remarks\":\"\xc0\xaf\"")});
    // ED A0 80 would be U+D800, half of a surrogate pair, which UTF-8 does not allow to be
    // encoded.
    QTest::newRow("an encoded surrogate") << list({card("\"remarks\":\"\xed\xa0\x80\"")});
    QTest::newRow("a cut UTF-8 character") << list({card("\"remarks\":\"\xe6\xbc\"")});
    QTest::newRow("a raw control character") << list({card("\"remarks\":\"a\nb\"")});
    QTest::newRow("a leading zero") << list({card(R"("duration_value":01)")});
    QTest::newRow("a trailing comma") << QByteArray("[{\"id\":1},]");
    QTest::newRow("a trailing comma in an object") << QByteArray("[{\"id\":1,}]");
    QTest::newRow("text after the list") << QByteArray("[] x");
    QTest::newRow("an unclosed list") << QByteArray("[{\"id\":1}");
    QTest::newRow("an unclosed text") << QByteArray("[{\"key\":\"abc}]");
    QTest::newRow("a byte order mark") << QByteArray("\xef\xbb\xbf[]");
    QTest::newRow("nothing") << QByteArray();
    // This is 2^63, one more than the largest signed 64-bit value.
    QTest::newRow("a whole number beyond 64 bits") << list({card(R"("duration_value":9223372036854775808)")});
    QTest::newRow("a number beyond 64 bits in an unknown member") << list({card(R"("x":-9223372036854775809)")});
    QTest::newRow("a real beyond a double in an unknown member") << list({card(R"("x":1e400)")});
    QTest::newRow("a lone surrogate in an unknown member") << list({card(R"("x":"\udc00")")});
    QTest::newRow("a bad escape in an unknown member") << list({card(R"("x":"\q")")});
    // The length is given because a QByteArray made from a plain C string ends at the first NUL;
    // the 15 bytes run through the closing quote.
    QTest::newRow("a NUL byte inside a text") << list({card(QByteArray("\"remarks\":\"a\0b\"", 15))});
    // Four bytes of list and the NUL make the 5.
    QTest::newRow("a NUL byte after the list") << QByteArray("[{}]\0", 5);
    QTest::newRow("a second list after the list") << QByteArray("[{\"id\":1}] []");
    QTest::newRow("a closing bracket too many") << QByteArray("[{\"id\":1}]]");
    QTest::newRow("a body cut inside a text") << QByteArray(R"([{"id":1,"key":"VT-00)");
    QTest::newRow("a body cut inside a number") << QByteArray(R"([{"id":12)");
    QTest::newRow("a body cut after a member") << QByteArray(R"([{"id":1,)");
    QTest::newRow("deep nesting") << "[{\"x\":" + QByteArray(2000, '[') + QByteArray(2000, ']') + "}]";
    QTest::newRow("deep nesting where a card should be") << QByteArray(2000, '[') + QByteArray(2000, ']');
    QTest::newRow("a number where the name should be") << QByteArray(R"([{1:2}])");
    QTest::newRow("a member without a value") << QByteArray(R"([{"id":}])");
    QTest::newRow("a colon where a comma should be, after an unknown member")
        << QByteArray(R"([{"month":"id":1,"key":"K-1"}])");
    QTest::newRow("a broken number after an unknown member") << QByteArray(R"([{"month":"x","id":1p}])");
    // On-Demand's loops end quietly here and gave one empty card.
    QTest::newRow("a colon where a comma should be, and a list broken after it")
        << QByteArray(R"([{"month":"id":1p,"kdy":"K-1","status":"unu"C":[{"id":1p,"kdy":"K-}}])");
    QTest::newRow("two cards without a comma between them") << QByteArray(R"([{"id":1} {"id":2}])");
    // clang-format on

    // A large export is read slice by slice: a fault in any slice, the first or a later one, sends that slice to
    // the general decode, which finds the error or gives its cards.
    QTest::newRow("a fraction in the first slice of several") << severalSlices(R"("unbind_count":0.5)", 3);
    QTest::newRow("a raw control character in a middle slice") << severalSlices("\"remarks\":\"a\tb\"", 6000);
    // The cards are numbered from 0 to 11999, so this is the last one; its second id follows the
    // first.
    QTest::newRow("a member given twice in the last slice") << severalSlices(R"("id":7)", 11999);
    QTest::newRow("a nested value in the last card") << severalSlices(R"("x":[1])", 11999);
    QByteArray cutShort = severalSlices();
    // Only the bracket goes, so the last card stays whole and the fault shows at the very end of
    // the body.
    cutShort.chop(1);
    QTest::newRow("a large export without its closing bracket") << cutShort;
    QTest::newRow("text after a large export") << severalSlices() + " x";
    QByteArray noComma = severalSlices();
    // 8000 is a multiple of 5, so its gap is a bare comma and the search finds it. Changing the
    // gaps or this number can make indexOf return -1, which is no valid index. A blank takes the
    // comma's place, so the body keeps its length.
    noComma[noComma.indexOf(R"(,{"id":8000,)")] = ' ';
    QTest::newRow("two cards without a comma between them, in a large export") << noComma;
}

void TestCardExport::leavesOtherShapesToTheGeneralPath()
{
    QFETCH(QByteArray, body);
    // The reader gives what the client's decode of the whole body gives: the general path's cards, or its error.
    const Read got = readWhole(body);
    const Read want = client(body);
    QCOMPARE(got.cards, want.cards);
    // On success both errors are still the default, so this compares something only where both
    // decodes failed.
    QCOMPARE(got.error, want.error);
    const std::optional<QList<Card>> general = generalDecode(body);
    // The client also finds a list inside an object, but generalDecode accepts only a top-level
    // list and gives none there, so such a body must not reach the dereference.
    if (got.cards && !body.startsWith('{'))
        QCOMPARE(*got.cards, *general);
    // The opposite direction: an error from the reader is right only where the general path fails
    // as well.
    if (!got.cards)
        QVERIFY2(!general, "a body the general path reads must decode");
}

// Equal bytes are shared within a field; the same bytes under another field are read by that field's rule, and
// a value evicted from the shared set is read afresh.
void TestCardExport::repeatedValuesStayPerField()
{
    // The same word none appears under key and hwid, and with blanks around it under remarks.
    // Software goes through eleven values, S0 to S10, before one comes back.
    QList<QByteArray> cards;
    for (int i = 0; i < 30; ++i) {
        cards << QByteArray(R"({"id":)") + QByteArray::number(i) + R"(,"key":"none","hwid":"none","software":"S)"
                     + QByteArray::number(i % 11) + R"(","remarks":" none ","status":"used"})";
    }
    const QByteArray body = list(cards);
    const Read read = readWhole(body);
    // If a slice were refused, the general decode would supply its cards and the sharing of values
    // would not be tested.
    QCOMPARE(read.refused, 0);
    const std::optional<QList<Card>> fast = read.cards;
    QVERIFY(fast);
    QCOMPARE(*fast, *generalDecode(body));
    // The same four bytes stay a text under key but become empty under hwid. For software, 29 % 11
    // is 7, hence S7.
    QCOMPARE(fast->at(29).key, QStringLiteral("none"));
    QCOMPARE(fast->at(29).hwid, QString());
    QCOMPARE(fast->at(29).softwareName, QStringLiteral("S7"));
}

// Bytes changed at random in a valid export: the reader gives what the client's decode gives, cards or error.
void TestCardExport::mutatedExportsNeverDisagree()
{
    // The two cards cover different ground: escapes, raw UTF-8 and an unknown member in the first;
    // a number given as text, a null and a placeholder in the second.
    const QByteArray seed = list({R"({"id":1,"key":"K\u00e9-1","status":"used","remarks":"演 \"x\"","x":true})",
                                  R"({"id":"2","duration_value":30,"hwid":"none","first_ip":null,"software":"S"})"});
    // The literal has 30 characters, and the length 31 takes its closing NUL in as well. The bytes
    // added after it are pieces of UTF-8 characters and FF, which never occurs in UTF-8, so edits
    // can also break the encoding.
    const QByteArray alphabet = QByteArray("\"\\u{}[]:,0123456789-.eEntf x\t\n", 31) + "\x80\xbf\xc3\xe6\xed\xf0\xff";
    // A fixed seed gives the same bodies on each run, so a failure can be repeated.
    QRandomGenerator random(20261216);
    int taken = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray body = seed;
        const int edits = 1 + int(random.bounded(3));
        for (int e = 0; e < edits; ++e) {
            // The position can equal the size: an insertion then appends, while a replacement or
            // removal there does nothing. A round may therefore leave the seed unchanged.
            const qsizetype at = random.bounded(body.size() + 1);
            const char byte = alphabet.at(random.bounded(alphabet.size()));
            switch (random.bounded(3)) {
            case 0:
                if (at < body.size())
                    body[at] = byte;
                break;
            case 1: body.insert(at, byte); break;
            default:
                if (at < body.size())
                    body.remove(at, 1);
            }
        }
        const Read fast = readWhole(body);
        const Read want = client(body);
        QVERIFY2(fast.cards == want.cards && fast.error == want.error, body.constData());
        // Counts only bodies whose cards came entirely from the fast pass. Agreement in the other
        // rounds may just mean that both sides ran the general decode.
        if (fast.cards && fast.refused == 0)
            ++taken;
    }
    QVERIFY(taken > 100); // the mutations must reach the fast pass, not only its refusals
}

// A body the fast pass leaves alone still gets the general path's records or its error texts.
void TestCardExport::readerFallsBackWithTheGeneralPathsErrors()
{
    const QString path = kPath;
    const CardStore nestedStore = CardExportReader::read(path,
                                                         R"({"items":[{"id":3,"key":"k","duration_value":1.0}]})");
    QCOMPARE(nestedStore.size(), 1);
    const QList<Card> nested{nestedStore.card(0)};
    QCOMPARE(nested.size(), 1);
    QCOMPARE(nested.first().id, 3);
    QCOMPARE(nested.first().durationValue, 1);

    // 2.7 is cut to 2, not rounded to 3.
    const CardStore fraction = CardExportReader::read(path, list({card(R"("unbind_count":2.7)")}));
    QCOMPARE(fraction.card(0).unbindCount, 2);

    try {
        (void)CardExportReader::read(path, "[1]");
        // QFAIL records the failure and returns without throwing, so the handler below cannot
        // swallow it.
        QFAIL("a list of numbers must not decode");
    } catch (const APIError &e) {
        QCOMPARE(e.kind(), APIError::Kind::Decoding);
    }
    // [1] is valid JSON of the wrong shape and gives a decoding error, whereas a body that is not
    // JSON at all counts as a server error.
    try {
        (void)CardExportReader::read(path, "<html></html>");
        QFAIL("a page must not decode");
    } catch (const APIError &e) {
        QCOMPARE(e.kind(), APIError::Kind::Server);
    }
}

// looksLikeJSON checks the bytes where they lie; it must answer as decoding them strictly, trimming and looking
// at the first character does: one byte order mark dropped, white space outside ASCII trimmed, bad UTF-8 anywhere.
void TestCardExport::looksLikeJSONAsTheStrictDecoderReadsTheBody()
{
    // The slow but plain answer to compare with. Bad UTF-8 anywhere gives no text and so false,
    // and an empty or blank body has no first character to match.
    const auto byDecoding = [](const QByteArray &body) {
        const std::optional<QString> text = decodeUtf8Strict(body);
        return text && (text->trimmed().startsWith(u'{') || text->trimmed().startsWith(u'['));
    };
    // The pieces include white space of one to three bytes, U+200B, which is not trimmed although
    // it is invisible, and broken sequences such as a mark cut after two bytes.
    const QList<QByteArray> pieces{"[",
                                   "{",
                                   " ",
                                   "\t",
                                   "\r\n",
                                   "\v\f",
                                   "x",
                                   "\xef\xbb\xbf",
                                   "\xc2\xa0",
                                   "\xc2\x85",
                                   "\xe3\x80\x80",
                                   "\xe2\x80\xa8",
                                   "\xe2\x80\x8b",
                                   "\xef\xbb",
                                   "\xff",
                                   "\xed\xa0\x80",
                                   "\xf0\x9f\x98\x80",
                                   "\xc0\xaf",
                                   "\0"};
    QRandomGenerator random(20261217);
    for (int round = 0; round < 20000; ++round) {
        QByteArray body;
        // Zero to four pieces are joined, so the empty body is tried too.
        const int count = int(random.bounded(5));
        for (int i = 0; i < count; ++i)
            body += pieces.at(random.bounded(pieces.size()));
        // Percent-encoding makes blanks, marks and broken bytes visible in the failure message.
        QVERIFY2(APIClient::looksLikeJSON(body) == byDecoding(body), body.toPercentEncoding().constData());
    }
    QVERIFY(APIClient::looksLikeJSON("\xef\xbb\xbf\xe3\x80\x80\n[]"));
    // Only the first mark is dropped. The second is not white space, so it stays as the first
    // character and the bracket behind it does not count.
    QVERIFY(!APIClient::looksLikeJSON("\xef\xbb\xbf\xef\xbb\xbf[]"));
    // The opening bracket alone does not decide: the bad byte comes after 100000 good ones, so the
    // check has to go through the whole body.
    QVERIFY(!APIClient::looksLikeJSON("[" + QByteArray(100000, 'a') + "\xff]"));
}

// Provides main() with a core application and no GUI, so no display is needed. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCardExport)
#include "tst_card_export.moc"
