// The export fed to its reader in pieces, as it arrives, must give exactly the cards (or the error) that the
// client's decode of the whole body gives, and the store must hand them back as those very cards.
#include "APIClient.h"
#include "APIError.h"
#include "CardExportReader.h"
#include "CardStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace {

const QString kPath = QStringLiteral("/admin/card/export/json");

/// What the client's decode of the whole body gives: the cards, or the error's kind and text.
using Outcome = std::variant<QList<Card>, QPair<int, QString>>;

Outcome wholeBody(const QByteArray &body)
{
    try {
        return APIClient::decodeJSONArrayBody<Card>(kPath, body);
    } catch (const APIError &e) {
        return QPair<int, QString>(int(e.kind()), e.payload());
    }
}

/// The body fed in pieces of `piece` bytes (0: all at once).
Outcome fed(const QByteArray &body, qsizetype piece)
{
    CardExportReader reader(kPath);
    if (piece <= 0)
        piece = qMax<qsizetype>(body.size(), 1);
    for (qsizetype at = 0; at < body.size(); at += piece)
        reader.feed(QByteArrayView(body).sliced(at, qMin(piece, body.size() - at)));
    try {
        const CardStore store = reader.finish();
        QList<Card> cards;
        for (qsizetype i = 0; i < store.size(); ++i)
            cards.append(store.card(i));
        return cards;
    } catch (const APIError &e) {
        return QPair<int, QString>(int(e.kind()), e.payload());
    }
}

/// An export of `count` cards; `fault` replaces the bytes from card `at`'s "{" to just before the next card (its
/// comma included), so a fault can sit in any slice.
QByteArray exportOf(int count, int remarksEvery = 97);

QByteArray withFault(int count, int at, const QByteArray &fault)
{
    const QByteArray body = exportOf(count);
    const QByteArray mark = R"({"id":)" + QByteArray::number(at) + ",";
    const QByteArray next = R"({"id":)" + QByteArray::number(at + 1) + ",";
    const qsizetype from = body.indexOf(mark);
    const qsizetype to = at + 1 < count ? body.indexOf(next) : body.size() - 1;
    return body.left(from) + fault + body.mid(to);
}

QByteArray exportOf(int count, int remarksEvery)
{
    const char *gaps[] = {",", " ,", ", ", "\n,\r\n", "\t , \t"};
    QByteArray joined = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            joined += gaps[i % 5];
        joined += R"({"id":)" + QByteArray::number(i) + R"(,"key":"VT-)" + QByteArray::number(i * 7919)
                  + R"(","status":")" + (i % 3 ? "used" : "unused") + R"(","software":"演示软件 )"
                  + QByteArray::number(i % 5) + R"(","remarks":")" + QByteArray(i % remarksEvery, 'r')
                  + R"(","duration_unit":"day","duration_value":30,"unbind_count":)" + QByteArray::number(i % 4)
                  + R"(,"expire_date":"2027-01-01 08:00:00","hwid":"HW-)" + QByteArray::number(i) + "\"}";
    }
    joined += "]";
    return joined;
}

QString show(const Outcome &o)
{
    if (const auto *error = std::get_if<QPair<int, QString>>(&o))
        return QStringLiteral("error %1: %2").arg(error->first).arg(error->second);
    return QStringLiteral("%1 cards").arg(std::get<QList<Card>>(o).size());
}

} // namespace

class TestCardStore : public QObject
{
    Q_OBJECT

private slots:
    void feedsGiveWhatTheWholeBodyGives_data();
    void feedsGiveWhatTheWholeBodyGives();
    void endsMidBodyWithSlicesOnThePool();
    void preparesEveryCardOnce_data();
    void preparesEveryCardOnce();
    void keepsTextsAsSent_data();
    void keepsTextsAsSent();
    void escapesMarksOpeningValues_data();
    void escapesMarksOpeningValues();
    void storeKeepsEveryText();
    void sortsNewestFirstKeepingTies();
};

void TestCardStore::feedsGiveWhatTheWholeBodyGives_data()
{
    QTest::addColumn<QByteArray>("body");
    // clang-format off
    QTest::newRow("empty list") << QByteArray(" [ ]\r\n");
    QTest::newRow("small export") << exportOf(5);
    QTest::newRow("escapes and surrogates") << QByteArray(R"([{"id":1,"key":"a\"b","remarks":"\ud83d\ude00 \u00e9","hwid":"\ud800"}])");
    QTest::newRow("nested list") << QByteArray(R"({"items":[{"id":3,"key":"k","duration_value":1.0}]})");
    QTest::newRow("a fraction") << QByteArray(R"([{"id":3,"unbind_count":2.7}])");
    QTest::newRow("a page") << QByteArray("<html></html>");
    QTest::newRow("bad JSON") << QByteArray(R"([{"id":1},{"id":2)");
    QTest::newRow("not a list of objects") << QByteArray("[1]");
    QTest::newRow("a missing comma between cards") << QByteArray(R"([{"id":1} {"id":2}])");
    QTest::newRow("an object") << QByteArray(R"({"id":1})");
    QTest::newRow("a text value followed by a colon") << QByteArray(R"([{"month":"id":1p,"kdy":"K-1","status":"unu"C":[{"id":1p,"kdy":"K-}}])");
    // clang-format on
    QTest::newRow("several slices") << exportOf(12000);

    // Faults in a late slice of an export of several: the body's error is the one the whole body's decode meets
    // first, and a slice out of the plain shape still gives its cards.
    const QByteArray card = R"({"id":1,"key":"k"},)";
    // clang-format off
    QTest::newRow("a fraction in a late slice") << withFault(12000, 9000, R"({"id":1,"unbind_count":2.5},)");
    QTest::newRow("a missing comma in a late slice") << withFault(12000, 9000, R"({"id":1} {"id":2},)");
    QTest::newRow("an empty element in a late slice") << withFault(12000, 9000, card + ",");
    QTest::newRow("a trailing comma") << exportOf(12000).chopped(1) + ",]";
    QTest::newRow("a number for a card in a late slice") << withFault(12000, 9000, "7,");
    QTest::newRow("bad UTF-8 in a late slice") << withFault(12000, 9000, "{\"id\":1,\"key\":\"\xff\"},");
    QTest::newRow("bad UTF-8 after the list") << exportOf(12000) + " \xc3";
    QTest::newRow("garbage after the list") << exportOf(12000) + " ]";
    QTest::newRow("a list left open") << exportOf(12000).chopped(1);
    QTest::newRow("a bad card early and bad JSON late")
        << withFault(12000, 100, "[],").replace(R"({"id":9000,)", R"({"id":9000 ,,)");
    QTest::newRow("bad JSON early and bad UTF-8 late")
        << withFault(12000, 100, "{,").replace(R"("key":"VT-)" + QByteArray::number(9000 * 7919), "\"key\":\"\xc0");
    QTest::newRow("deep nesting in a late slice") << withFault(12000, 9000, QByteArray(2000, '[') + QByteArray(2000, ']') + ",");
    // clang-format on
}

void TestCardStore::feedsGiveWhatTheWholeBodyGives()
{
    QFETCH(QByteArray, body);
    const Outcome want = wholeBody(body);
    for (const qsizetype piece : {qsizetype(0), qsizetype(1), qsizetype(7), qsizetype(4096), qsizetype(65536)}) {
        if (piece == 1 && body.size() > 100000)
            continue;
        const Outcome got = fed(body, piece);
        QVERIFY2(got == want,
                 qPrintable(QStringLiteral("piece %1: %2, want %3").arg(piece).arg(show(got), show(want))));
    }
}

// A load given up mid-body (superseded, the tab closed) ends its reader while slices are still on the pool; run
// under the sanitizers. A reader after it reads as ever, from the parsers and buffers given back.
void TestCardStore::endsMidBodyWithSlicesOnThePool()
{
    const QByteArray body = exportOf(40000);
    enum End { Destroyed, Cancelled, FinishedAfterCancel };
    for (const End end : {Destroyed, Cancelled, FinishedAfterCancel}) {
        auto reader = std::make_unique<CardExportReader>(kPath);
        for (qsizetype at = 0; at < body.size() * 2 / 3; at += 65536)
            reader->feed(QByteArrayView(body).sliced(at, 65536));
        if (end != Destroyed)
            reader->cancel();
        if (end == FinishedAfterCancel) {
            try {
                (void)reader->finish();
                QFAIL("a cancelled reader must not give cards");
            } catch (const APIError &e) {
                QCOMPARE(e.kind(), APIError::Kind::Cancelled);
            }
        }
        reader.reset();
    }
    QVERIFY(fed(body, 65536) == wholeBody(body));
    QThreadPool::globalInstance()->waitForDone();
}

void TestCardStore::preparesEveryCardOnce_data()
{
    QTest::addColumn<QByteArray>("body");
    // The fast pass and the tail; a slice the fast pass refuses; a body that is not a bare list of objects.
    QTest::newRow("several slices") << exportOf(12000);
    QTest::newRow("one slice") << exportOf(3);
    QTest::newRow("a refused slice") << withFault(12000, 9000, R"({"id":9000,"unbind_count":2.5},)");
    QTest::newRow("a refused tail") << withFault(12000, 11999, R"({"id":11999,"unbind_count":2.5})");
    QTest::newRow("wrapped in an object") << R"({"items":)" + exportOf(70000) + "}";
}

void TestCardStore::preparesEveryCardOnce()
{
    QFETCH(QByteArray, body);
    std::mutex mutex;
    QList<qint64> prepared;
    CardExportReader reader(kPath, [&](CardStore::Chunk &chunk) {
        const std::lock_guard lock(mutex);
        for (const CardStore::Record &r : chunk.records)
            prepared.append(r.id);
    });
    for (qsizetype at = 0; at < body.size(); at += 65536)
        reader.feed(QByteArrayView(body).sliced(at, qMin<qsizetype>(65536, body.size() - at)));
    const CardStore store = reader.finish();
    QList<qint64> stored;
    for (qsizetype i = 0; i < store.size(); ++i)
        stored.append(store.id(i));
    std::sort(prepared.begin(), prepared.end());
    QCOMPARE(prepared, stored); // the bodies list their cards by ascending id
}

void TestCardStore::keepsTextsAsSent_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("remarks");
    const QString mark(QChar(0xfeff));
    // clang-format off
    QTest::newRow("escaped marks at the start") << QByteArray(R"([{"id":1,"key":"\ufeffK1","remarks":"\ufeffR"}])")
                                                << mark + "K1" << mark + "R";
    // Qt's parser alone reads a text without escapes as QString::fromUtf8 does, dropping a raw mark that opens it.
    QTest::newRow("raw marks opening texts without escapes")
        << QByteArray("[{\"id\":1,\"key\":\"\xef\xbb\xbf\xef\xbb\xbfK1\",\"remarks\":\"\xef\xbb\xbfR\"}]") << mark + mark + "K1"
        << mark + "R";
    QTest::newRow("a raw mark opening a text with escapes")
        << QByteArray("[{\"id\":1,\"key\":\"\xef\xbb\xbfK\\n\",\"remarks\":\"\xef\xbb\xbf\\u0041\"}]") << mark + "K\n"
        << mark + "A";
    QTest::newRow("a raw mark after an escape")
        << QByteArray("[{\"id\":1,\"key\":\"\\u4e2d\xef\xbb\xbf\",\"remarks\":\"\\u4e2d\xef\xbb\xbf\"}]")
        << QStringLiteral("中") + mark << QStringLiteral("中") + mark;
    QTest::newRow("two marks, raw and escaped") << QByteArray("[{\"id\":1,\"key\":\"\xef\xbb\xbf\\ufeffK\",\"remarks\":\"\\ufeff\xef\xbb\xbf\"}]")
                                                << mark + mark + "K" << mark + mark;
    QTest::newRow("other noncharacters") << QByteArray("[{\"id\":1,\"key\":\"\xef\xbf\xbe\\uffff\",\"remarks\":\"\\ufdd0\xef\xbf\xbfx\"}]")
                                         << QString(QChar(0xfffe)) + QChar(0xffff) << QString(QChar(0xfdd0)) + QChar(0xffff) + "x";
    // clang-format on
}

// A key is how every command finds its card: the reader, the store and the general path keep each text as sent.
void TestCardStore::keepsTextsAsSent()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, key);
    QFETCH(QString, remarks);
    const QByteArray marked = CardExportReader::escapeOpeningMarks(body).value_or(body);
    const Card general = Card::fromJson(QJsonDocument::fromJson(marked).array().first());
    QCOMPARE(general.key, key);
    QCOMPARE(general.remarks, remarks);
    const CardStore held = CardStore::fromCards({general});
    QCOMPARE(held.text(0, CardStore::Key), key);
    QCOMPARE(held.text(0, CardStore::Remarks), remarks);
    for (const qsizetype piece : {qsizetype(0), qsizetype(1)}) {
        const Outcome got = fed(body, piece);
        QVERIFY2(std::holds_alternative<QList<Card>>(got), qPrintable(show(got)));
        const QList<Card> cards = std::get<QList<Card>>(got);
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.first().key, key);
        QCOMPARE(cards.first().remarks, remarks);
    }
}

void TestCardStore::escapesMarksOpeningValues_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("escaped"); // empty: left as it is
    const QByteArray m("\xef\xbb\xbf");
    // clang-format off
    QTest::newRow("values") << "[{\"k\":\"" + m + "a\",\"r\":[\"" + m + "\"]}]" << QByteArray(R"([{"k":"\ufeffa","r":["\ufeff"]}])");
    QTest::newRow("a member name") << "{\"" + m + "k\":1,\"j\":{\"" + m + "x\":\"" + m + "\"}}"
                                   << "{\"" + m + "k\":1,\"j\":{\"" + m + "x\":\"\\ufeff\"}}";
    QTest::newRow("inside a text") << "[\"a" + m + "\",\"\\\"" + m + "\"]" << QByteArray();
    QTest::newRow("after an escaped quote") << "[\"\\\"\",\"" + m + "\"]" << QByteArray(R"(["\"","\ufeff"])");
    QTest::newRow("outside texts") << m + "[1, " + m + "]" << QByteArray();
    QTest::newRow("cut short") << "[\"" + m.left(2) << QByteArray();
    // clang-format on
}

// Qt's parser is the general path of the export: it must keep a mark that opens a value as the fast pass does.
void TestCardStore::escapesMarksOpeningValues()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, escaped);
    const std::optional<QByteArray> got = CardExportReader::escapeOpeningMarks(json);
    QCOMPARE(got.value_or(QByteArray()), escaped);
    QCOMPARE(got.has_value(), !escaped.isEmpty());
}

void TestCardStore::storeKeepsEveryText()
{
    Card a;
    a.id = 5;
    a.key = QStringLiteral("VT-1");
    a.status = QStringLiteral("used");
    a.remarks = QStringLiteral("渠道 😀");
    a.hwid = QString(QChar(0xd800)); // a lone surrogate survives the store
    a.durationValue = -3;
    a.unbindCount = 2;
    Card b = a;
    b.bannedAt = QStringLiteral("2027-01-01");
    const CardStore store = CardStore::fromCards({a, b, a});
    QCOMPARE(store.size(), 3);
    QCOMPARE(store.card(0), a);
    QCOMPARE(store.card(1), b);
    QCOMPARE(store.text(0, CardStore::Remarks), a.remarks);
    QCOMPARE(store.utf8(0, CardStore::Remarks), QByteArrayView(a.remarks.toUtf8()));
    QVERIFY(store.sameCard(0, store, 2));
    QVERIFY(!store.sameCard(0, store, 1));
    Card c = a;
    c.hwid = QString(QChar(0xdc00));
    QVERIFY(!store.sameCard(0, CardStore::fromCards({c}), 0));
}

void TestCardStore::sortsNewestFirstKeepingTies()
{
    // clang-format off
    const QList<QPair<QList<qint64>, QList<qint64>>> cases{
        {{1, 2, 3, 4}, {4, 3, 2, 1}},
        {{3, 1, 3, 2}, {3, 3, 2, 1}},
        {{2, 2, 1}, {2, 2, 1}},
        {{}, {}},
    };
    // clang-format on
    for (const auto &[ids, want] : cases) {
        QList<Card> cards;
        for (int k = 0; k < ids.size(); ++k) {
            Card c;
            c.id = ids[k];
            c.key = QString::number(k);
            cards.append(c);
        }
        CardStore store = CardStore::fromCards(cards);
        const CardStore before = store;
        store.sortNewestFirst();
        QList<qint64> got;
        QStringList keys;
        for (qsizetype i = 0; i < store.size(); ++i) {
            got << store.id(i);
            keys << store.text(i, CardStore::Key);
        }
        QCOMPARE(got, want);
        // Ties keep their order: equal ids come in ascending key (their place in the list).
        for (qsizetype i = 1; i < store.size(); ++i) {
            if (store.id(i) == store.id(i - 1))
                QVERIFY(keys[i - 1].toInt() < keys[i].toInt());
        }
        QCOMPARE(before.size(), store.size());
        if (!ids.isEmpty())
            QCOMPARE(before.id(0), ids[0]); // a copy keeps its own order
    }
}

QTEST_GUILESS_MAIN(TestCardStore)
#include "tst_card_store.moc"
