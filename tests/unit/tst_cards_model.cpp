/*
 * Runs the card screen's view model against a local scripted TLS server and checks what the user
 * would see and what was sent. A typical test sets the bodies or routes the server answers from,
 * loads a model through the shared client, acts on it, then compares rows, selection, messages and
 * recorded requests. Rows are read through the list model's roles, so decoding, sorting and
 * filtering are covered together. The set-up before each test builds a fresh server and client,
 * and the client must be shared before a model loads. A few tests call the model's static
 * functions directly.
 */
#include "APIClient.h"
#include "CardListModel.h"
#include "CardPresentation.h"
#include "CardsViewModel.h"
#include "FormFields.h"
#include "Notifications.h"
#include "RunTask.h"
#include "TlsTestServer.h"
#include "WriteWindow.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {

// Members in extra are inserted last, so one named id, key or status would replace the base value.
// Tests use extra for optional fields such as remarks or first_ip and leave out what the server
// would not send.
QByteArray cardJson(qint64 id, const QString &key, const QString &status = QStringLiteral("unused"),
                    const QJsonObject &extra = {})
{
    QJsonObject o{{QStringLiteral("id"), id}, {QStringLiteral("key"), key}, {QStringLiteral("status"), status}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    // QJsonObject keeps its members sorted by name, so the output order does not follow the order
    // of insertion: a card with a first_ip starts with that member and not with its id.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Joins elements that are already JSON text, without parsing them, so broken elements would pass
// through as they are. No cards gives "[]".
QByteArray list(const QList<QByteArray> &cards) { return '[' + cards.toList().join(',') + ']'; }

// The total of 4 differs from the two cards of the default export. A test that loads those two
// cards and still reads 4 shows that the counts come from the counts endpoint and are not worked
// out from the rows.
const QByteArray kCounts = R"({"counts":{"all":4,"unused":2,"used":1,"expired":0,"banned":1}})";

/// The keys the list model shows, read through its roles as QML reads them.
QStringList shownKeys(const CardsViewModel &model)
{
    // The result follows row order, so comparing it with a list checks the filter and the sort at
    // once. Hidden cards do not appear in it.
    QStringList keys;
    const CardListModel *rows = model.list();
    for (int i = 0; i < rows->rowCount(); ++i)
        keys.append(rows->data(rows->index(i), CardListModel::KeyRole).toString());
    return keys;
}

// A body that is not a JSON object gives an empty object here, so a comparison with a filled one
// fails without a separate parse check.
QJsonObject bodyObject(const RecordedRequest &r) { return QJsonDocument::fromJson(r.body).object(); }

} // namespace

// Lets a whole scripted Reply be a column of test data, as failureMidBodyKeepsData_data needs. The
// macro has to stand at global scope, which is why it comes after the unnamed namespace closes.
Q_DECLARE_METATYPE(Reply)

/// The card screen model against the scripted server: load, filter, selection, commands, generation, import.
class TestCardsModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<TlsTestServer> server;
    // Declared after the server so that it is destroyed first, in the same order as cleanup()
    // uses: the client never outlives the server it talks to.
    std::unique_ptr<APIClient> client;
    // The handler reads this when a request arrives, not when it is installed. Assigning a new
    // body is therefore enough to change what the next load sees.
    QByteArray exportBody;
    QByteArray countsBody = kCounts;
    /// Replies for the paths the test scripts; the list and counts answer from the two bodies above.
    QMap<QByteArray, std::function<Reply(const RecordedRequest &)>> routes;

    // Counts requests since init(), because each test and each data row gets a new server. The
    // usual first load is included, so a test that expects one reload compares with 2.
    int countOf(const QByteArray &path) const { return int(server->requestsTo(path).size()); }
    QList<RecordedRequest> requestsTo(const QByteArray &path) const { return server->requestsTo(path); }

    // Runs a load to its end and checks that it succeeded. The check returns from this helper
    // only: on failure the test is marked as failed, but the calling test function goes on with
    // its next line.
    void loaded(CardsViewModel &model)
    {
        runTask(model.load());
        QVERIFY2(model.hasLoadedOnce(), qPrintable(model.errorMessage()));
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and again for every data row, so rows of one
    // table share neither connections, cookies nor request counts.
    void init()
    {
        server = std::make_unique<TlsTestServer>();
        QVERIFY2(server->isReady(), qPrintable(server->errorText()));
        client = std::make_unique<APIClient>(testSettings(*server));
        // Bounds a hanging request to seconds. Tests that hold a reply back, such as
        // workingCountsOverlaps with its 600, need the reply to come within these limits.
        client->setTimeouts(std::chrono::milliseconds(3000), std::chrono::milliseconds(5000));
        // Write tests look for this value again: as the X-CSRF-Token header of a JSON command and
        // as the csrf_token field of the form and multipart bodies.
        client->restoreCookies({{QStringLiteral("csrf_token"), QStringLiteral("tok-1"), std::nullopt}});
        // The models are built without a client argument and work through this shared pointer.
        // Ownership stays with the member, so cleanup() has to clear the pointer before it
        // destroys the client.
        APIClient::setShared(client.get());
        exportBody = list(
            {cardJson(1, QStringLiteral("K-1")), cardJson(2, QStringLiteral("K-2"), QStringLiteral("used"))});
        countsBody = kCounts;
        // The bodies and routes are members of one test object that lives through the whole run.
        // Without a reset here, a route set by one test would still answer in the next.
        routes.clear();
        server->setHandler([this](const RecordedRequest &r) {
            // Routes come before the two default bodies, so a test can make one endpoint fail
            // while the other keeps answering as usual.
            if (routes.contains(r.path()))
                return routes.value(r.path())(r);
            if (r.path() == "/admin/card/export/json")
                return Reply::json(exportBody);
            if (r.path() == "/admin/card/status_counts")
                return Reply::json(countsBody);
            // A path nobody scripted answers with an error and a recognisable text, so an
            // unexpected request shows up in a comparison and is not taken for an empty success.
            return Reply::json(R"({"msg":"unscripted"})", 500);
        });
    }

    void cleanup()
    {
        // The order matters: the shared pointer is cleared while the client still exists, then the
        // client goes, and the server it was connected to goes last.
        APIClient::setShared(nullptr);
        client.reset();
        server.reset();
    }

    // Newest first by id, equal ids in the back end's order; counts as sent; vanished keys leave the selection.
    void loadSortsPublishesAndPrunes()
    {
        // The ids arrive as 3, 7, 7, 1. Sorting them downwards gives 7, 7, 3, 1, and the two cards
        // with id 7 must stay as sent, A before B; a sort that is not stable could swap them.
        exportBody = list({cardJson(3, QStringLiteral("C")), cardJson(7, QStringLiteral("A")),
                           cardJson(7, QStringLiteral("B")), cardJson(1, QStringLiteral("D"))});
        CardsViewModel model;
        // The selection is set before there are any cards, so both keys are accepted for now. The
        // load then keeps A, which the export contains, and drops the key it does not.
        model.setSelection({QStringLiteral("A"), QStringLiteral("gone")});
        loaded(model);
        QCOMPARE(shownKeys(model), (QStringList{"A", "B", "C", "D"}));
        QCOMPARE(model.counts().all, 4);
        QCOMPARE(model.counts().banned, 1);
        QCOMPARE(model.selection(), QSet<QString>{QStringLiteral("A")});

        // Oldest first, as the back end usually lists them.
        exportBody = list(
            {cardJson(1, QStringLiteral("D")), cardJson(2, QStringLiteral("E")), cardJson(5, QStringLiteral("F"))});
        // The second export no longer has a card A, so the reload has to empty the selection as
        // well as reverse the ascending order it was sent in.
        runTask(model.load());
        QCOMPARE(shownKeys(model), (QStringList{"F", "E", "D"}));
        QVERIFY(model.selection().isEmpty());
    }

    // A failed read of either endpoint changes nothing but the error; an HTML page gets the client's text.
    void failedLoadKeepsData_data()
    {
        // The rows cover failures found at different points: a page that comes with status 200 can
        // only be noticed from its body, while 403 and 500 are known from the status and take
        // their text from the JSON.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // clang-format off
        QTest::newRow("list is a page") << QByteArray("/admin/card/export/json") << 200
                                       << QByteArray("<html><body>维护中</body></html>")
                                       << QStringLiteral("/admin/card/export/json 返回的是网页而不是数据，服务端可能还没更新");
        QTest::newRow("counts 500") << QByteArray("/admin/card/status_counts") << 500
                                   << QByteArray(R"({"msg":"统计失败"})") << QStringLiteral("统计失败");
        QTest::newRow("list 403") << QByteArray("/admin/card/export/json") << 403
                                 << QByteArray(R"({"error":"没有权限"})") << QStringLiteral("没有权限");
        // clang-format on
    }
    void failedLoadKeepsData()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        CardsViewModel model;
        loaded(model);
        // The state to be kept is recorded after a good load, with one card selected, so a failure
        // that cleared the rows or the selection would be seen.
        const QStringList before = shownKeys(model);
        model.setSelection({QStringLiteral("K-1")});

        // Overrides just the path under test; the other endpoint goes on answering from its
        // default body. The lambda copies body and status, so it does not depend on these locals.
        routes.insert(path, [=](const RecordedRequest &) { return Reply::json(body, status); });
        runTask(model.load());
        QCOMPARE(model.errorMessage(), error);
        QCOMPARE(shownKeys(model), before);
        QCOMPARE(model.counts().all, 4);
        QCOMPARE(model.selectionCount(), 1);
        QVERIFY(!model.isLoading());
    }

    // An export that arrives in many small pieces, across several of the reader's slices, shows exactly the
    // cards its elements decode to, newest first, in every role a row shows.
    void exportFedInPiecesShowsItsRows()
    {
        QList<QByteArray> elements;
        // Each field repeats with its own period, so neighbouring cards differ in changing
        // combinations. The empty and zero cases are included: the remarks are empty when i is a
        // multiple of 7, and the duration is 0 when i is a multiple of 40.
        for (int i = 1; i <= 3000; ++i) {
            elements.append(cardJson(i, QStringLiteral("VT-%1-键").arg(i), i % 3 ? QStringLiteral("used") : "unused",
                                     {{"software", i % 2 ? "云剪辑 Pro" : "Demo"},
                                      {"first_ip", QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250)},
                                      {"remarks", QString(i % 7, u'备')},
                                      {"duration_unit", "day"},
                                      {"duration_value", i % 40},
                                      {"expire_date", "2027-01-01 08:00:00"},
                                      {"hwid", QStringLiteral("HW-%1").arg(i)}}));
        }
        exportBody = list(elements);
        // Guards the test's own premise. If the generated cards became shorter, the body might fit
        // into fewer slices and the test would pass without crossing their borders.
        QVERIFY(exportBody.size() > 600 * 1024);
        routes.insert("/admin/card/export/json",
                      [this](const RecordedRequest &) { return Reply::json(exportBody).dripped(16 * 1024, 1); });
        CardsViewModel model;
        loaded(model);
        const CardListModel *rows = model.list();
        QCOMPARE(rows->rowCount(), elements.size());
        for (int row = 0; row < rows->rowCount(); ++row) {
            // The elements were built with ascending ids but the rows run newest first, so row 0
            // belongs to the last element, id 3000, and row r to the element at size - 1 - r. The
            // expected card is decoded from that element alone, apart from the rest of the list.
            const Card want = Card::fromJson(QJsonDocument::fromJson(elements.at(elements.size() - 1 - row)).object());
            const QModelIndex at = rows->index(row);
            QCOMPARE(rows->data(at, CardListModel::CardRole).value<Card>(), want);
            QCOMPARE(rows->data(at, CardListModel::KeyRole).toString(), want.key);
            QCOMPARE(rows->data(at, CardListModel::SoftwareLabelRole).toString(), CardText::softwareLabel(want));
            QCOMPARE(rows->data(at, CardListModel::ExpiryTextRole).toString(), CardText::rowExpiry(want));
            QCOMPARE(rows->data(at, CardListModel::IpTextRole).toString(), CardText::rowIp(want));
            QCOMPARE(rows->data(at, CardListModel::RemarksRole).toString(), want.remarks);
            QCOMPARE(rows->data(at, CardListModel::StatusRole).toInt(), int(CardText::statusOf(want.status)));
        }
        model.setSearchText(QStringLiteral("10.0.11.249"));
        QCOMPARE(shownKeys(model), QStringList{QStringLiteral("VT-2999-键")});
    }

    // A reply that fails part-way through its body, or never brings one, shows its error as any failed read
    // does, and the rows shown stay.
    void failureMidBodyKeepsData_data()
    {
        QTest::addColumn<Reply>("reply");
        // The first row announces 1500 bytes but delivers far fewer, with card K-9 already
        // complete among them. That card must not reach the rows, since the body never came to its
        // end.
        QTest::addColumn<QString>("error");
        // clang-format off
        QTest::newRow("dropped") << Reply::rawBytes("HTTP/1.1 200 OK\r\nContent-Length: 1500\r\n\r\n[{\"id\":9,\"key\":\"K-9\"},") << QStringLiteral("服务器断开了连接，请稍后重试");
        // A key of 20000 characters takes the body past the 8 KB limit set in the test. The small
        // pieces make the limit matter while the body is still arriving.
        QTest::newRow("too large as it comes") << Reply::json(list({cardJson(9, QString(20000, u'k'))})).inChunks().dripped(1024, 5) << QStringLiteral("服务器返回的数据过大（超过 8 KB），已停止接收");
        // A redirect to the sign-in page leaves the error message empty, just as a command gives
        // an empty text in that case.
        QTest::newRow("lost sign-in") << Reply::redirect("/admin/login") << QString(); // the shell says it
        // clang-format on
    }
    void failureMidBodyKeepsData()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, error);
        CardsViewModel model;
        loaded(model);
        const QStringList before = shownKeys(model);
        ReplyLimits limits = APIClient::standardReplyLimits();
        // Replaces the whole table of per-path limits with this one entry. It is set after the
        // first load and belongs to this test's client, so the next data row starts with the
        // standard limits again.
        limits.paths = {{QStringLiteral("/admin/card/export/json"), 8 * 1024}};
        client->setReplyLimits(limits);
        routes.insert("/admin/card/export/json", [reply](const RecordedRequest &) { return reply; });
        runTask(model.load());
        QCOMPARE(model.errorMessage(), error);
        QCOMPARE(shownKeys(model), before);
        QVERIFY(!model.isLoading());
    }

    // Status and search narrow the rows; the query is trimmed of blanks and lower-cased, as is every field.
    void filterAndSearch_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("keys");
        // clang-format off
        QTest::newRow("all") << int(CardStatus::All) << QString() << QStringList{"k5", "K4", "K3", "K2", "K1"};
        // U+3000 is the ideographic space that Chinese input methods type. It is trimmed like a
        // blank or a tab, so this query ends up empty and shows every card.
        QTest::newRow("blanks only") << int(CardStatus::All) << QStringLiteral(" \t\u3000") << QStringList{"k5", "K4", "K3", "K2", "K1"};
        QTest::newRow("banned, any case") << int(CardStatus::Banned) << QString() << QStringList{"K2"};
        // K1 has the status word "weird", which counts as unused beside the real one on K4. The
        // card k5, whose status is the word "all", is not counted as unused.
        QTest::newRow("unknown word is unused") << int(CardStatus::Unused) << QString() << QStringList{"K4", "K1"};
        // None of the five cards is expired. The card with the status "all" would be the one to
        // slip in if that word were taken to match every filter.
        QTest::newRow("'all' passes only all") << int(CardStatus::Expired) << QString() << QStringList{};
        QTest::newRow("key, typed lower") << int(CardStatus::All) << QStringLiteral("  k3 ") << QStringList{"K3"};
        // Matches K1 through "Demo App" and K3 through "demo", so case is ignored on both sides:
        // in the query and in the card's instance name.
        QTest::newRow("instance name") << int(CardStatus::All) << QStringLiteral("DEMO") << QStringList{"K3", "K1"};
        QTest::newRow("remarks upper in data") << int(CardStatus::All) << QStringLiteral("vip") << QStringList{"K4"};
        QTest::newRow("ip as sent") << int(CardStatus::All) << QStringLiteral("10.0.0") << QStringList{"K2"};
        QTest::newRow("capital IPv6 typed as shown") << int(CardStatus::All) << QStringLiteral("FE80::1") << QStringList{"K4"};
        QTest::newRow("capital IPv6 typed lower") << int(CardStatus::All) << QStringLiteral("fe80") << QStringList{"K4"};
        QTest::newRow("lower IPv6 found") << int(CardStatus::All) << QStringLiteral("abcd") << QStringList{"K3"};
        QTest::newRow("status and search") << int(CardStatus::Unused) << QStringLiteral("demo") << QStringList{"K1"};
        // K1 has the key "K1" and the instance "Demo App", which follow each other in the search
        // text. A separator between the fields keeps a query from matching over their border.
        QTest::newRow("no match across fields") << int(CardStatus::All) << QStringLiteral("k1demo") << QStringList{};
        // Trimming takes blanks but not line breaks. The query therefore keeps its "\n", which no
        // field contains, and finds nothing although "k1" alone would find a card.
        QTest::newRow("line break stays in the query") << int(CardStatus::All) << QStringLiteral("k1\n") << QStringList{};
        // clang-format on
    }
    void filterAndSearch()
    {
        QFETCH(int, status);
        QFETCH(QString, search);
        QFETCH(QStringList, keys);
        exportBody = list({cardJson(1, "K1", "weird", {{"software", "Demo App"}}),
                           cardJson(2, "K2", "BANNED", {{"first_ip", "10.0.0.9"}}),
                           cardJson(3, "K3", "used", {{"software", "demo"}, {"first_ip", "abcd::1"}}),
                           cardJson(4, "K4", "unused", {{"remarks", "VIP batch"}, {"first_ip", "FE80::1"}}),
                           cardJson(5, "k5", "all")});
        CardsViewModel model;
        loaded(model);
        // Status and search are set one after the other and have to hold together: the "status and
        // search" row finds only K1, although "demo" alone would also find the used card K3.
        model.setStatus(CardStatus::Value(status));
        model.setSearchText(search);
        QCOMPARE(shownKeys(model), keys);
        QCOMPARE(model.filteredCount(), keys.size());
    }

    // Texts beyond ASCII are lowered as Qt lowers them, each card's own: instance names and remarks repeat
    // from card to card and change in between.
    void searchBeyondAscii_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("instance name, typed lower") << QStringLiteral("云剪辑 pro") << QStringList{"K5", "K3", "K1"};
        QTest::newRow("the other name") << QStringLiteral("桌面") << QStringList{"K4", "K2"};
        // The query's lower-case "ä" has to find the capital in the data, which needs Unicode case
        // rules; lowering only the letters A to Z would miss it.
        QTest::newRow("remarks with capitals") << QStringLiteral("ärger") << QStringList{"K4", "K3"};
        // The query stops before the word's last letter. A Greek sigma has a second lower-case
        // form at the end of a word, so the test does not depend on which form lowering gives
        // there.
        QTest::newRow("remarks that follow others") << QStringLiteral("ΣΊσυφ") << QStringList{"K5"};
    }
    void searchBeyondAscii()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, keys);
        const auto card = [](qint64 id, const char *software, const char *remarks) {
            return cardJson(id, QStringLiteral("K%1").arg(id), QStringLiteral("unused"),
                            {{"software", QString::fromUtf8(software)}, {"remarks", QString::fromUtf8(remarks)}});
        };
        // The remarks come in runs (two cards, two cards, one) while the instance names alternate.
        // If a lowered text were carried over from the card before, the wrong cards would be
        // found.
        exportBody = list({card(1, "云剪辑 Pro", "代理 A"), card(2, "桌面助手", "代理 A"),
                           card(3, "云剪辑 Pro", "ÄRGER"), card(4, "桌面助手", "ÄRGER"),
                           card(5, "云剪辑 PRO", "ΣΊΣΥΦΟΣ")});
        CardsViewModel model;
        loaded(model);
        model.setSearchText(search);
        QCOMPARE(shownKeys(model), keys);
    }

    // A list read in several slices, whose statuses, instance names and remarks come as more shared texts than
    // are kept at once (beyond ASCII, in any case): every filter and search shows exactly the cards, in order, for
    // which the one-card test holds.
    void longListSearchedAsEachCardReads_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("search");
        // clang-format off
        QTest::newRow("every card") << int(CardStatus::All) << QStringLiteral("v");
        QTest::newRow("two bytes") << int(CardStatus::All) << QStringLiteral("t-");
        // The keys hold the id padded to five digits, so this matches the ids 40 to 49. Multiples
        // of 5 have a short key instead, which leaves 8 of the 6000 cards.
        QTest::newRow("sparse keys") << int(CardStatus::All) << QStringLiteral("vt-0004");
        // The id 4321 is not a multiple of 5, so it has a long key, and the query typed in
        // capitals finds exactly that card.
        QTest::newRow("whole key") << int(CardStatus::All) << QStringLiteral("VT-04321-ABCD-EFGH");
        QTest::newRow("longer than a block") << int(CardStatus::All) << QStringLiteral("4321-abcd-efgh");
        QTest::newRow("first and last bytes, not between") << int(CardStatus::All) << QStringLiteral("vx-0");
        // Every fifth card has the two-character key "10" or "15". Hits therefore come close
        // together in short texts, and a search has to move on to the next card after each hit
        // without skipping one.
        QTest::newRow("many hits in short cards") << int(CardStatus::All) << QStringLiteral("1");
        // The number after the name is i % 23, so this matches the names ending in 1 and in 10 to
        // 19: eleven of the 23 possible numbers.
        QTest::newRow("instance beyond ASCII") << int(CardStatus::All) << QStringLiteral("ärger app 1");
        QTest::newRow("remarks, capitals in the data") << int(CardStatus::All) << QStringLiteral("σίσυφ");
        QTest::newRow("IPv6 typed lower") << int(CardStatus::All) << QStringLiteral("fe80::a");
        // The character occurs only in the remarks of card 6000. It was sent last and has the
        // highest id, so after sorting it is the first row.
        QTest::newRow("the last card's remarks") << int(CardStatus::All) << QStringLiteral("尾");
        QTest::newRow("none") << int(CardStatus::All) << QStringLiteral("zzz");
        QTest::newRow("used, by any case") << int(CardStatus::Used) << QString();
        QTest::newRow("unknown words are unused") << int(CardStatus::Unused) << QString();
        QTest::newRow("banned and searched") << int(CardStatus::Banned) << QStringLiteral("pro");
        QTest::newRow("expired, sparse") << int(CardStatus::Expired) << QStringLiteral("vt-01");
        // clang-format on
    }
    void longListSearchedAsEachCardReads()
    {
        QFETCH(int, status);
        QFETCH(QString, search);
        // Twenty words, so the status repeats every 20 cards. Beside plain case variants there are
        // words that only resemble a status: full-width letters, an accent, a trailing blank, an
        // empty text. Which status each of them counts as is left to matches(), from which the
        // expected rows are built.
        const QStringList statuses{QStringLiteral("unused"),
                                   QStringLiteral("USED"),
                                   QStringLiteral("Used"),
                                   QStringLiteral("used"),
                                   QStringLiteral("banned"),
                                   QStringLiteral("BANNED"),
                                   QStringLiteral("expired"),
                                   QStringLiteral("Expired"),
                                   QStringLiteral("all"),
                                   QStringLiteral("weird"),
                                   QString(),
                                   QStringLiteral("ＵＳＥＤ"),
                                   QStringLiteral("usé"),
                                   QStringLiteral("uSeD"),
                                   QStringLiteral("EXPIRED"),
                                   QStringLiteral("Banned"),
                                   QStringLiteral("ALL"),
                                   QStringLiteral("unUsed"),
                                   QStringLiteral("used "),
                                   QStringLiteral("bAnned")};
        QList<QByteArray> cards;
        const int n = 6000; // several slices of the export
        for (int i = 1; i <= n; ++i) {
            // Gives 42 different instance names: 23 for ids that are not multiples of 3 and 19 for
            // those that are. Nearly every card has another name than its neighbour.
            QJsonObject extra{{QStringLiteral("software"), i % 3 ? QStringLiteral("ÄRGER App %1").arg(i % 23)
                                                                 : QStringLiteral("云剪辑 Pro %1").arg(i % 19)}};
            if (i % 4 == 0)
                extra.insert(QStringLiteral("remarks"), QStringLiteral("ΣΊΣΥΦΟΣ %1").arg(i % 17));
            if (i % 2)
                extra.insert(QStringLiteral("first_ip"), QStringLiteral("FE80::%1").arg(i, 0, 16));
            // Comes after the general remarks on purpose: 6000 is a multiple of 4, so it already
            // has a remark, and this insert replaces it.
            if (i == n)
                extra.insert(QStringLiteral("remarks"), QStringLiteral("结尾"));
            // Long and short keys are mixed, so the start of a card's text does not follow from
            // its position: card 7 gets "VT-00007-ABCD-EFGH", card 5 gets "15" and card 10 gets
            // "10".
            const QString key = i % 5 ? QStringLiteral("VT-%1-ABCD-EFGH").arg(i, 5, 10, QLatin1Char('0'))
                                      : QStringLiteral("1%1").arg(i % 10);
            cards.append(cardJson(i, key, statuses.at(i % statuses.size()), extra));
        }
        exportBody = list(cards);
        CardsViewModel model;
        loaded(model);
        QCOMPARE(model.cardCount(), n);
        model.setStatus(CardStatus::Value(status));
        model.setSearchText(search);

        QStringList expected;
        // The one-card test is handed the query already lower-cased, while the model gets it as
        // typed. None of the queries here has blanks at its ends, so no trimming is needed to make
        // the two agree.
        const QString query = search.toLower();
        // Goes through all the loaded cards in the model's own order, whatever the filter, so the
        // expected keys come out in row order and can be compared as a list.
        for (qsizetype i = 0; i < model.cards().size(); ++i) {
            const Card card = model.cards().card(i);
            if (CardsViewModel::matches(card, CardStatus::Value(status), query))
                expected.append(card.key);
        }
        // Only these two searches are meant to find nothing. If another row's expected list came
        // out empty, comparing it with an equally empty view would prove little, so that fails
        // here first.
        QCOMPARE(expected.isEmpty(), search == QStringLiteral("zzz") || search == QStringLiteral("vx-0"));
        QCOMPARE(shownKeys(model), expected);
    }

    // A long list is prepared in pieces side by side: every card's status, search text and sameness with the
    // list shown come out as the one-card rules give them, across the pieces' seams.
    void longListPreparedCardByCard()
    {
        const QStringList software{QStringLiteral("云剪辑 Pro"), QStringLiteral("Demo App"),
                                   QStringLiteral("桌面助手")};
        const QStringList remarks{QString(), QStringLiteral("ÄRGER"), QStringLiteral("VIP"), QStringLiteral("代理 A")};
        const QStringList statuses{QStringLiteral("unused"), QStringLiteral("Used"), QStringLiteral("banned")};
        QList<Card> cards;
        // Gives 24581 cards. The status changes every 7 cards, the instance every 5 and the
        // remarks every 3, so runs of equal texts start and end at different places, and some of
        // them lie across any border between pieces.
        for (int i = 1; i <= 3 * 8192 + 5; ++i) {
            Card c;
            c.id = i;
            c.key = QStringLiteral("VT-K%1").arg(i);
            c.status = statuses.at((i / 7) % statuses.size());
            c.softwareName = software.at((i / 5) % software.size());
            c.remarks = remarks.at((i / 3) % remarks.size());
            c.firstIP = i % 2 ? QStringLiteral("FE80::%1").arg(i, 0, 16) : QString();
            cards.append(c);
        }
        // The list shown before: a few cards differ, a few are missing.
        QList<Card> shown = cards;
        // The positions include the first card, the last one and two neighbours on either side of
        // a multiple of 8192. They refer to the full list, so the edits have to be made before the
        // removal below shifts what follows.
        for (const int i : {0, 8191, 8192, 16000, 24580})
            shown[i].remarks = QStringLiteral("旧");
        // Takes out the ids 12001 to 12003. From there on the two lists no longer line up by
        // position, so sameness comes out right only if cards are matched by id.
        shown.remove(12000, 3);
        const CardStore base = CardsViewModel::prepare(CardStore::fromCards(shown), {}).cards;
        // A plain lookup from id to card, read back from the store, against which every
        // "unchanged" mark is checked one by one.
        QHash<qint64, Card> before;
        for (qsizetype i = 0; i < base.size(); ++i)
            before.insert(base.id(i), base.card(i));

        const CardsViewModel::Prepared p = CardsViewModel::prepare(CardStore::fromCards(cards), base);
        const qsizetype n = cards.size();
        QCOMPARE(p.cards.size(), n);
        // One more offset than there are cards: the text of card i runs from starts[i] to starts[i
        // + 1]. The extra entry is the total length, so the last card needs no special case.
        QCOMPARE(p.starts.size(), size_t(n) + 1);
        QCOMPARE(p.starts.back(), p.searchText.size());
        // Each field is lower-cased and closed by the byte 1, even when it is empty. With "|" for
        // that byte, card 1 reads "vt-k1|云剪辑 pro|fe80::1||", the last field being its empty
        // remarks.
        const auto lowered = [](const QString &s) { return s.toLower().toUtf8() + '\x01'; };
        for (qsizetype i = 0; i < n; ++i) {
            const Card card = p.cards.card(i);
            // The ids run from 1 to n without gaps, so position i must hold the id n - i. This
            // also shows that no card was lost or doubled where pieces meet.
            QCOMPARE(card.id, n - i); // newest first
            QCOMPARE(p.statuses[size_t(i)], CardText::statusOf(card.status));
            const QByteArray text = p.searchText.mid(p.starts[size_t(i)],
                                                     p.starts[size_t(i) + 1] - p.starts[size_t(i)]);
            QCOMPARE(text,
                     lowered(card.key) + lowered(card.softwareName) + lowered(card.firstIP) + lowered(card.remarks));
            // False for the five edited cards and the three absent from the base, true for the
            // other 24573. A card with no counterpart in the base counts as changed.
            QCOMPARE(bool(p.unchanged[size_t(i)]), before.contains(card.id) && before.value(card.id) == card);
        }
    }

    // A reload changes the rows by card id (a view keeps its place); a new filter or search resets them.
    void reloadKeepsRowsByID()
    {
        exportBody = list({cardJson(1, "K1"), cardJson(2, "K2"), cardJson(3, "K3"), cardJson(4, "K4")});
        CardsViewModel model;
        loaded(model);
        CardListModel *rows = model.list();
        // Watches the list model from here on and fails the test when its signals do not fit its
        // rows, for example when a row count changes without an insert or remove being announced.
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spies are attached after the first load, so their counts cover only the reloads and
        // filter changes that follow.
        QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);

        // Two new cards on top, K2 gone, K3's remarks changed.
        exportBody = list({cardJson(1, "K1"), cardJson(3, "K3", "unused", {{"remarks", "新"}}), cardJson(4, "K4"),
                           cardJson(5, "K5"), cardJson(6, "K6")});
        runTask(model.load());
        QCOMPARE(shownKeys(model), (QStringList{"K6", "K5", "K4", "K3", "K1"}));
        QCOMPARE(resets.count(), 0);
        // K6 and K5 are next to each other, so they arrive as a single insert of two rows. One
        // signal per row would count 2 here.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(changed.count(), 1);
        // The row is the one in the finished list: K6, K5, K4 and then K3 at 3. In the old list K3
        // was at 1.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 3);
        QCOMPARE(rows->data(rows->index(3), CardListModel::RemarksRole).toString(), QStringLiteral("新"));

        // The same list again: nothing moves.
        runTask(model.load());
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(changed.count(), 1);

        // Every key contains "k", so the rows shown stay the same. The reset still comes, because
        // a new search replaces the list as a whole and does not work out a difference.
        model.setSearchText(QStringLiteral("k"));
        QCOMPARE(resets.count(), 1);
        model.setStatus(CardStatus::Used);
        QCOMPARE(resets.count(), 2);
        QCOMPARE(rows->rowCount(), 0);
    }

    // Rows carry what the row shows.
    void rowRoles()
    {
        exportBody = list(
            {cardJson(1, "P", "used",
                      {{"duration_unit", "permanent"},
                       {"duration_value", 30},
                       {"first_ip", "1.2.3.4"},
                       {"remarks", "渠道A"}}),
             cardJson(2, "D", "Used", {{"duration_unit", "day"}, {"duration_value", 30}, {"software", "X"}}),
             cardJson(3, "Z", "nope", {{"duration_unit", "day"}, {"duration_value", 0}, {"first_ip", "5.6.7.8"}})});
        CardsViewModel model;
        loaded(model);
        const CardListModel *rows = model.list();
        // Rows run newest first, so Z (id 3) is row 0, D is row 1 and P is row 2, the reverse of
        // the order in the export above.
        const auto at = [rows](int row, int role) { return rows->data(rows->index(row), role); };
        // Z: unknown status reads unused, no IP shown, no expiry for a zero duration.
        QCOMPARE(at(0, CardListModel::StatusLabelRole).toString(), QStringLiteral("未使用"));
        QCOMPARE(at(0, CardListModel::StatusColorRole).toString(), QStringLiteral("positive"));
        QCOMPARE(at(0, CardListModel::IpTextRole).toString(), QString());
        QCOMPARE(at(0, CardListModel::ExpiryTextRole).toString(), QString());
        QCOMPARE(at(0, CardListModel::SoftwareLabelRole).toString(), QStringLiteral("未关联实例"));
        // D: "Used" counts as used; 30 days without a date reads 至 —.
        QCOMPARE(at(1, CardListModel::StatusLabelRole).toString(), QStringLiteral("已使用"));
        QCOMPARE(at(1, CardListModel::ExpiryTextRole).toString(), QStringLiteral("至 —"));
        QCOMPARE(at(1, CardListModel::DurationLabelRole).toString(), QStringLiteral("30 天"));
        // P: permanent, used, with remarks and IP.
        QCOMPARE(at(2, CardListModel::ExpiryTextRole).toString(), QString());
        QCOMPARE(at(2, CardListModel::IpTextRole).toString(), QStringLiteral("IP 1.2.3.4"));
        QCOMPARE(at(2, CardListModel::RemarksRole).toString(), QStringLiteral("渠道A"));
        QCOMPARE(at(2, CardListModel::SelectedRole).toBool(), false);

        QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
        model.toggleSelection(QStringLiteral("P"));
        QCOMPARE(at(2, CardListModel::SelectedRole).toBool(), true);
        // One toggle announces one change, so a view repaints without a reset. The second toggle
        // takes the key out again.
        QCOMPARE(changed.count(), 1);
        model.toggleSelection(QStringLiteral("P"));
        QVERIFY(model.selection().isEmpty());
    }

    // Select-all compares keys: it clears only when every filtered card is selected.
    void selectAllComparesKeys_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("allSelected");
        QTest::addColumn<QStringList>("after");
        // clang-format off
        QTest::newRow("none selected") << QString() << QStringList{} << false << QStringList{"A1", "A2", "B1"};
        QTest::newRow("some selected") << QString() << QStringList{"A1"} << false << QStringList{"A1", "A2", "B1"};
        QTest::newRow("all selected clears") << QString() << QStringList{"A1", "A2", "B1"} << true << QStringList{};
        // The filter shows two cards and two keys are selected, but they are different ones.
        // Comparing only the numbers would report everything as selected, and the toggle would
        // then clear instead of select.
        QTest::newRow("same count, other keys") << QStringLiteral("a") << QStringList{"B1", "X"} << false
                                                << QStringList{"A1", "A2"};
        // Selecting all replaces the selection and does not add to it: B1, hidden by the filter,
        // is gone afterwards, so a following command cannot touch a card the user does not see.
        QTest::newRow("hidden keys dropped") << QStringLiteral("a") << QStringList{"A1", "B1"} << false
                                             << QStringList{"A1", "A2"};
        // With no card shown, "all selected" is false even though no card is left unselected, and
        // the toggle leaves the selection empty.
        QTest::newRow("empty filter") << QStringLiteral("zzz") << QStringList{} << false << QStringList{};
        // clang-format on
    }
    void selectAllComparesKeys()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, selected);
        QFETCH(bool, allSelected);
        QFETCH(QStringList, after);
        exportBody = list({cardJson(1, "A1"), cardJson(2, "A2"), cardJson(3, "B1")});
        CardsViewModel model;
        loaded(model);
        model.setSearchText(search);
        model.setSelection(QSet<QString>(selected.begin(), selected.end()));
        QCOMPARE(model.allFilteredSelected(), allSelected);
        model.toggleSelectAll();
        // The selection is a set without a fixed order, so the keys are sorted before they are
        // compared with the expected list.
        QStringList now = model.selectedKeys();
        now.sort();
        QCOMPARE(now, after);
    }

    // The command's request: path, JSON body, headers; "value" only for the three value commands.
    void commandRequest_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("expected");
        // clang-format off
        QTest::newRow("activate drops a value") << int(CardCommand::Activate) << QVariant(QStringLiteral("x"))
                                                << QByteArray(R"({"action":"activate","keys":["K-2","K-1"]})");
        // An empty text is a value of its own and is sent as "", which differs from the row
        // without a value, where the member is left out altogether.
        QTest::newRow("remarks empty") << int(CardCommand::SetRemarks) << QVariant(QString(""))
                                       << QByteArray(R"({"action":"set_remarks","keys":["K-2","K-1"],"value":""})");
        // The text goes out exactly as typed, blanks included and still as a JSON string; it is
        // neither trimmed nor turned into a number on this side.
        QTest::newRow("limit as text") << int(CardCommand::SetUnbindLimit) << QVariant(QStringLiteral(" 3 "))
                                       << QByteArray(R"({"action":"set_unbind_limit","keys":["K-2","K-1"],"value":" 3 "})");
        QTest::newRow("count without value") << int(CardCommand::SetUnbindCount) << QVariant()
                                             << QByteArray(R"({"action":"set_unbind_count","keys":["K-2","K-1"]})");
        QTest::newRow("ban first ip") << int(CardCommand::BanFirstIP) << QVariant()
                                      << QByteArray(R"({"action":"ban_first_ip","keys":["K-2","K-1"]})");
        QTest::newRow("reset hwid") << int(CardCommand::ResetHWID) << QVariant()
                                    << QByteArray(R"({"action":"reset_hwid","keys":["K-2","K-1"]})");
        // clang-format on
    }
    void commandRequest()
    {
        QFETCH(int, command);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, expected);
        routes.insert("/admin/card/command",
                      [](const RecordedRequest &) { return Reply::json(R"({"data":{"affected_count":2}})"); });
        CardsViewModel model;
        loaded(model);
        // An invalid QVariant stands for "no value given", while a QVariant holding an empty text
        // stays a value. That keeps the two cases apart in the data table.
        const std::optional<QString> v = value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
        const QString text = runTask(model.runCommand(CardCommand::Value(command), {"K-2", "K-1"}, v));
        QCOMPARE(text, CardCommand::title(CardCommand::Value(command)) + QStringLiteral("成功，影响 2 张"));
        const QList<RecordedRequest> sent = requestsTo("/admin/card/command");
        QCOMPARE(sent.size(), 1);
        const RecordedRequest &r = sent.first();
        QCOMPARE(r.method, QByteArray("POST"));
        // Compared as parsed objects, so the order of the members does not matter, but the order
        // of the keys in the array does: K-2 before K-1, as passed in.
        QCOMPARE(bodyObject(r), QJsonDocument::fromJson(expected).object());
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(r.header("X-Requested-With"), QByteArray("XMLHttpRequest"));
        QCOMPARE(r.header("X-CSRF-Token"), QByteArray("tok-1"));
        QVERIFY(!r.header("Origin").isEmpty());
    }

    // The count is read at data.affected_count only, as a whole number; the list reloads either way.
    void commandResult_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("nested count") << QByteArray(R"({"data":{"affected_count":2}})") << QStringLiteral("启用卡密成功，影响 2 张");
        // Zero is a count like any other and is shown. In the rows below no whole number is found
        // at that place, and the text then drops the count but still reports success.
        QTest::newRow("zero") << QByteArray(R"({"data":{"affected_count":0}})") << QStringLiteral("启用卡密成功，影响 0 张");
        QTest::newRow("top level") << QByteArray(R"({"affected_count":2})") << QStringLiteral("启用卡密成功");
        QTest::newRow("as text") << QByteArray(R"({"data":{"affected_count":"2"}})") << QStringLiteral("启用卡密成功");
        QTest::newRow("fraction") << QByteArray(R"({"data":{"affected_count":2.5}})") << QStringLiteral("启用卡密成功");
        QTest::newRow("empty body") << QByteArray() << QStringLiteral("启用卡密成功");
        QTest::newRow("page") << QByteArray("<html>ok</html>") << QStringLiteral("启用卡密成功");
        // clang-format on
    }
    void commandResult()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        routes.insert("/admin/card/command", [=](const RecordedRequest &) { return Reply::json(reply); });
        CardsViewModel model;
        loaded(model);
        model.setSelecting(true);
        model.setSelection({QStringLiteral("K-1")});
        QCOMPARE(runTask(model.runCommand(CardCommand::Activate, {"K-1"}, std::nullopt)), text);
        // One request from the first load and one from the reload after the command, whatever the
        // reply's body looked like.
        QCOMPARE(countOf("/admin/card/export/json"), 2);
        QCOMPARE(countOf("/admin/card/status_counts"), 2);
        QVERIFY(!model.isSelecting());
        // K-1 is still in the reloaded export, so dropping vanished keys cannot explain the empty
        // selection: the success itself clears it.
        QVERIFY(model.selection().isEmpty());
        QVERIFY(!model.isWorking());
    }

    // Failures give the error's text, keep select mode and selection and do not reload; no keys sends nothing.
    void commandFailures()
    {
        CardsViewModel model;
        loaded(model);
        model.setSelecting(true);
        model.setSelection({QStringLiteral("K-1")});

        // Answered before anything is sent, as the count of 0 on the next line confirms.
        QCOMPARE(runTask(model.runCommand(CardCommand::Delete, {}, std::nullopt)), QStringLiteral("请先选择卡密"));
        QCOMPARE(countOf("/admin/card/command"), 0);

        routes.insert("/admin/card/command",
                      [](const RecordedRequest &) { return Reply::json(R"({"msg":"令牌无效"})", 403); });
        QCOMPARE(runTask(model.runCommand(CardCommand::Delete, {"K-1"}, std::nullopt)), QStringLiteral("令牌无效"));
        routes.insert("/admin/card/command", [](const RecordedRequest &) { return Reply::empty(500); });
        // The same delete is repeated several times in this test. Waiting between the repeats lets
        // each one go out as a write of its own, which the request count further down relies on.
        waitOutWriteWindow();
        // The reply has no body to take a message from, so the text falls back to the status code.
        QCOMPARE(runTask(model.runCommand(CardCommand::Delete, {"K-1"}, std::nullopt)),
                 QStringLiteral("请求失败 (HTTP 500)"));
        routes.insert("/admin/card/command", [](const RecordedRequest &) { return Reply::drop(); });
        waitOutWriteWindow();
        QVERIFY(!runTask(model.runCommand(CardCommand::Delete, {"K-1"}, std::nullopt)).isEmpty());
        // One request each for the 403, the 500 and the dropped connection. The dropped one
        // matters most: the server may already have carried out the delete, so repeating it by
        // itself could act twice.
        QCOMPARE(countOf("/admin/card/command"), 3); // a write is never resent
        QCOMPARE(countOf("/admin/card/export/json"), 1);
        QVERIFY(model.isSelecting());
        QCOMPARE(model.selectionCount(), 1);
        QVERIFY(!model.isWorking());

        // A lost sign-in: the notification, and no text of its own.
        QSignalSpy expired(&Notifications::instance(), &Notifications::sessionExpired);
        routes.insert("/admin/card/command",
                      [](const RecordedRequest &) { return Reply::redirect("/admin/login?next=x"); });
        waitOutWriteWindow();
        QCOMPARE(runTask(model.runCommand(CardCommand::Delete, {"K-1"}, std::nullopt)), QString());
        QCOMPARE(expired.count(), 1);
    }

    // The working indicator stays on until the last of two overlapping operations has ended.
    void workingCountsOverlaps()
    {
        CardsViewModel model;
        loaded(model);
        int commands = 0;
        routes.insert("/admin/card/command", [&commands](const RecordedRequest &) {
            // The first command to arrive is answered after 600 and the second after 50, so they
            // end in the reverse order of their start.
            return Reply::json(R"({"data":{"affected_count":1}})").after(++commands == 1 ? 600 : 50);
        });
        QSignalSpy working(&model, &CardsViewModel::isWorkingChanged);
        // The lambda object is gone once this statement ends, while the coroutine is still
        // waiting. Captured names may therefore be used only before the first suspension: the
        // command is started there, and the wait uses just the local t.
        QCoro::Task<QString> slow = [&]() -> QCoro::Task<QString> {
            QCoro::Task<QString> t = model.runCommand(CardCommand::Activate, {"K-2"}, std::nullopt);
            co_return co_await std::move(t);
        }();
        const QString fast = runTask(model.runCommand(CardCommand::Deactivate, {"K-1"}, std::nullopt));
        QVERIFY(!fast.isEmpty());
        QVERIFY(model.isWorking()); // the other one still runs
        QVERIFY(!runTask(std::move(slow)).isEmpty());
        QVERIFY(!model.isWorking());
        // Two changes for two commands: on when the first starts, off when the last ends. A plain
        // flag would already have gone off after the fast one.
        QCOMPARE(working.count(), 2);
    }

    // A model destroyed while its command is in flight ends quietly.
    void destroyedMidCommand()
    {
        auto model = std::make_unique<CardsViewModel>();
        loaded(*model);
        routes.insert("/admin/card/command", [](const RecordedRequest &) { return Reply::json("{}").after(300); });
        QCoro::Task<QString> task = model->runCommand(CardCommand::Activate, {"K-1"}, std::nullopt);
        // Two requests belong to the load, the list and the counts, and the third is the command.
        // Waiting for it makes sure the model is destroyed while the reply is still held back.
        QVERIFY(server->waitForRequests(3));
        model.reset();
        // The task outlives its model and still has to finish, with an empty text, instead of
        // hanging or touching the destroyed object.
        QCOMPARE(runTask(std::move(task)), QString());
    }

    // The token is taken as it stands in the address, without percent-decoding, and ends at the
    // next "&" or "#". The parameter name must match in case, and an empty token gives the same
    // result as a missing one.
    void batchToken_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("token");
        // clang-format off
        QTest::newRow("plain") << QStringLiteral("/admin/card/list?batch_token=ab%2Fc") << QStringLiteral("ab%2Fc");
        QTest::newRow("more params") << QStringLiteral("/x?a=1&batch_token=T1&b=2") << QStringLiteral("T1");
        QTest::newRow("fragment") << QStringLiteral("/x?batch_token=T2#top") << QStringLiteral("T2");
        QTest::newRow("empty before &") << QStringLiteral("/x?batch_token=&b=2") << QString();
        QTest::newRow("empty at end") << QStringLiteral("/x?batch_token=") << QString();
        QTest::newRow("case matters") << QStringLiteral("/x?Batch_Token=T3") << QString();
        QTest::newRow("absent") << QStringLiteral("/admin/card/list") << QString();
        // clang-format on
    }
    void batchToken()
    {
        QFETCH(QString, location);
        QFETCH(QString, token);
        QCOMPARE(CardsViewModel::batchToken(location), token);
    }

    // All three kinds of line break separate keys, lines that are blank after trimming are
    // dropped, and U+3000 is trimmed like other blanks. Blanks alone do not split: " D \t" gives
    // one key.
    void splitKeys()
    {
        QCOMPARE(CardsViewModel::splitKeys(QStringLiteral("A\r\nB\rC\n\n  \t\n D \t\n\u3000E\u3000")),
                 (QStringList{"A", "B", "C", "D", "E"}));
        QCOMPARE(CardsViewModel::splitKeys(QString()), QStringList());
    }

    // The generation: form fields with the token, the token passed on unchanged, keys split, list reloaded.
    void generateFetchesKeys()
    {
        // The token contains an escaped plus sign. It has to appear as a%2Bb in the request for
        // the keys as well; decoded on the way, it would become "a+b", and a form-style query
        // reads that plus as a blank.
        routes.insert("/admin/card/batch_create", [](const RecordedRequest &) {
            return Reply::redirect("/admin/card/list?batch_token=a%2Bb&x=1", 303);
        });
        routes.insert("/admin/card/batch_keys",
                      [](const RecordedRequest &) { return Reply::text("KEY-1\r\n\r\n KEY-2 \n"); });
        CardsViewModel model;
        loaded(model);
        CardGenerateRequest request;
        request.softwareID = 3;
        request.amount = 10;
        // The leading blank is there on purpose: the prefix must reach the form as typed.
        request.prefix = QStringLiteral(" VIP-");
        request.durationUnit = QStringLiteral("hour");
        request.durationValue = QStringLiteral("8");
        const CardGenerateResult result = runTask(model.generate(request));
        QCOMPARE(result.keys, (QStringList{"KEY-1", "KEY-2"}));
        QVERIFY(!result.error);

        // value(0) gives an empty record when no such request was made, so the checks below fail
        // with a message instead of reading past the end of the list.
        const RecordedRequest post = requestsTo("/admin/card/batch_create").value(0);
        QVERIFY(post.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
        const QMap<QString, QString> fields = formFields(post.body);
        // Compares the whole form, so a surplus field fails too. Fields the request left unset are
        // still sent, with empty values.
        QCOMPARE(fields, (QMap<QString, QString>{{"software_id", "3"},
                                                 {"amount", "10"},
                                                 {"prefix", " VIP-"},
                                                 {"duration_unit", "hour"},
                                                 {"duration_value", "8"},
                                                 {"unbind_limit", ""},
                                                 {"remarks", ""},
                                                 {"lua_version", ""},
                                                 {"csrf_token", "tok-1"}}));
        QCOMPARE(requestsTo("/admin/card/batch_keys").value(0).target,
                 QByteArray("/admin/card/batch_keys?token=a%2Bb"));
        QCOMPARE(countOf("/admin/card/export/json"), 2);
        QVERIFY(!model.isWorking());
    }

    void generateOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("reloads");
        // clang-format off
        QTest::newRow("200 without Location") << 200 << QByteArray() << QByteArray("<html>ok</html>")
                                              << QStringLiteral("创建成功但未拿到批次令牌，请刷新列表查看") << 0;
        // The token stops at "#" and is empty, so this ends with the same text as a reply that has
        // no Location at all.
        QTest::newRow("empty token") << 302 << QByteArray("/admin/card/list?batch_token=#x") << QByteArray()
                                     << QStringLiteral("创建成功但未拿到批次令牌，请刷新列表查看") << 0;
        // A usable token in the Location does not help here: the status decides first, and the
        // message comes from the JSON body.
        QTest::newRow("201 is a failure") << 201 << QByteArray("/l?batch_token=T") << QByteArray(R"({"msg":"数量过多"})")
                                          << QStringLiteral("数量过多") << 0;
        QTest::newRow("400 page") << 400 << QByteArray() << QByteArray("<div class=\"alert\">前缀无效</div>")
                                  << QStringLiteral("前缀无效") << 0;
        // Neither a message nor a page to read one from, so the general text for a failed
        // generation is used.
        QTest::newRow("400 empty") << 400 << QByteArray() << QByteArray() << QStringLiteral("生成失败") << 0;
        // clang-format on
    }
    void generateOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(int, reloads);
        routes.insert("/admin/card/batch_create", [=](const RecordedRequest &) {
            Reply r = Reply::html(body, status);
            if (!location.isEmpty())
                r.withHeader("Location", location);
            return r;
        });
        CardsViewModel model;
        loaded(model);
        const CardGenerateResult result = runTask(model.generate(CardGenerateRequest{}));
        QVERIFY(result.keys.isEmpty());
        QCOMPARE(result.error.value_or(QString()), error);
        // Without a token from an accepted reply, the keys are never asked for.
        QCOMPARE(countOf("/admin/card/batch_keys"), 0);
        QCOMPARE(countOf("/admin/card/export/json"), 1 + reloads);
    }

    // The batch exists although its keys could not be fetched: the list reloads and the text says so.
    void generateKeyFetchFails()
    {
        routes.insert("/admin/card/batch_create",
                      [](const RecordedRequest &) { return Reply::redirect("/l?batch_token=T"); });
        routes.insert("/admin/card/batch_keys",
                      [](const RecordedRequest &) { return Reply::text("批次令牌无效或已过期", 404); });
        CardsViewModel model;
        loaded(model);
        const CardGenerateResult result = runTask(model.generate(CardGenerateRequest{}));
        QVERIFY(result.keys.isEmpty());
        QVERIFY2(result.error && result.error->contains(QStringLiteral("批次已创建"))
                     && result.error->contains(QStringLiteral("批次令牌无效或已过期")),
                 qPrintable(result.error.value_or(QString())));
        // Unlike the outcomes above, the cards already exist on the server here, so the list is
        // reloaded in spite of the error.
        QCOMPARE(countOf("/admin/card/export/json"), 2);
    }

    // The check is multipart with action=preview; the verdict comes from the page's confirm text.
    void previewImport_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("error");
        // clang-format off
        QTest::newRow("count") << 200 << QByteArray("<p>可导入</p><button>确认导入 12 条</button>")
                               << QStringLiteral("待导入 12 条卡密") << QString();
        // A page with status 200 is not enough: without the confirm text and its number the check
        // has failed, and the page's own message says why.
        QTest::newRow("no count: page message") << 200 << QByteArray("<div class=\"alert\">格式不对</div>")
                                                << QString() << QStringLiteral("格式不对");
        // A redirect is a failure for the preview, while confirmImport takes the same status as
        // success.
        QTest::newRow("302 empty") << 302 << QByteArray() << QString() << QStringLiteral("预览失败");
        QTest::newRow("400 message") << 400 << QByteArray(R"({"msg":"没有可导入的卡密"})") << QString()
                                     << QStringLiteral("没有可导入的卡密");
        QTest::newRow("400 empty") << 400 << QByteArray() << QString() << QStringLiteral("预览失败");
        // clang-format on
    }
    void previewImport()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, preview);
        QFETCH(QString, error);
        routes.insert("/admin/card/import", [=](const RecordedRequest &) { return Reply::html(body, status); });
        // No load comes first, so the expectation of 0 list requests at the end shows that a
        // preview neither needs the list nor refreshes it.
        CardsViewModel model;
        CardImportRequest request;
        request.softwareID = 2;
        request.durationUnit = QStringLiteral("permanent");
        request.keysText = QStringLiteral("A, B\nC");
        const CardPreviewResult result = runTask(model.previewImport(request));
        QCOMPARE(result.preview, preview);
        QCOMPARE(result.error.value_or(QString()), error);
        const RecordedRequest sent = requestsTo("/admin/card/import").value(0);
        QVERIFY(sent.header("Content-Type").startsWith("multipart/form-data; boundary=----VantrelAdmin"));
        QVERIFY(sent.body.contains("name=\"action\"\r\n\r\npreview\r\n"));
        // The pasted text goes out in one piece: it is not split into keys, and its line feed is
        // not rewritten to CRLF. The CRLF at the end belongs to the multipart format.
        QVERIFY(sent.body.contains("name=\"keys_text\"\r\n\r\nA, B\nC\r\n"));
        QVERIFY(sent.body.contains("name=\"csrf_token\"\r\n\r\ntok-1\r\n"));
        QCOMPARE(countOf("/admin/card/export/json"), 0);
    }

    // The import is url-encoded with action=confirm; any status below 400 is success and reloads.
    void confirmImport_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("302 back to the list") << 302 << QByteArray() << true << QStringLiteral("已导入卡密");
        QTest::newRow("400 empty") << 400 << QByteArray() << false << QStringLiteral("导入失败");
        QTest::newRow("400 page") << 400 << QByteArray("<h1>重复的卡密</h1>") << false << QStringLiteral("重复的卡密");
        // clang-format on
    }
    void confirmImport()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        routes.insert("/admin/card/import", [=](const RecordedRequest &) {
            return status == 302 ? Reply::redirect("/admin/card/list?imported=2") : Reply::html(body, status);
        });
        CardsViewModel model;
        loaded(model);
        CardImportRequest request;
        request.softwareID = 2;
        request.durationUnit = QStringLiteral("day");
        request.durationValue = QStringLiteral("30");
        // Both characters have a meaning in a url-encoded body. Left unescaped, the text would be
        // read as keys_text "A" and a second field B with the value "C".
        request.keysText = QStringLiteral("A&B=C");
        const CardImportResult result = runTask(model.confirmImport(request));
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.message, message);
        const RecordedRequest sent = requestsTo("/admin/card/import").value(0);
        QVERIFY(sent.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
        QCOMPARE(formFields(sent.body), (QMap<QString, QString>{{"software_id", "2"},
                                                                {"duration_unit", "day"},
                                                                {"duration_value", "30"},
                                                                {"keys_text", "A&B=C"},
                                                                {"csrf_token", "tok-1"},
                                                                {"action", "confirm"}}));
        // A success adds one reload to the first load; after a failure the list stays as it was
        // loaded.
        QCOMPARE(countOf("/admin/card/export/json"), ok ? 2 : 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp and not in a header, so the generated moc code has
// to be included after it for the meta-object to be compiled in.
QTEST_MAIN(TestCardsModel)
#include "tst_cards_model.moc"
