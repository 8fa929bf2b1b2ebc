// The card list's rows across reloads (by id, without a table of keys) and the search over all cards' packed text.
#include "CardListModel.h"
#include "CardsViewModel.h"
#include "RunTask.h"
#include "ScriptedBackend.h"
#include "tst_cards_data.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Fields not set here keep the defaults of Card, so two cards built from the same arguments
// describe the same content, and a reload made of them counts as unchanged.
Card card(qint64 id, const QString &key, const QString &remarks = {})
{
    Card c;
    c.id = id;
    c.key = key;
    c.status = QStringLiteral("unused");
    c.remarks = remarks;
    return c;
}

// The key follows from the id, so id 7 gets K7. Ids listed in changed get the remarks "new" and
// the rest get none, so publishing the same ids twice differs just in the remarks of the changed
// ones.
QList<Card> cards(const QList<qint64> &ids, const QList<qint64> &changed = {})
{
    QList<Card> out;
    for (qint64 id : ids)
        out.append(card(id, QStringLiteral("K%1").arg(id), changed.contains(id) ? QStringLiteral("new") : QString()));
    return out;
}

// Reads the ids back through the list model's own role, so the result reflects the search filter
// and the row order, which is newest first, and not the order in which the cards were published.
QList<qint64> shownIds(const CardsViewModel &model)
{
    QList<qint64> ids;
    const CardListModel *rows = model.list();
    for (int i = 0; i < rows->rowCount(); ++i)
        ids.append(rows->data(rows->index(i), CardListModel::RowIdRole).toLongLong());
    return ids;
}

} // namespace

// Each test builds its own view model, so nothing carries over between them. QtTest runs a slot
// once per row of the slot of the same name ending in _data, and QFETCH reads the columns by name.
class TestCardsRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The last four columns are the numbers of signals the second publish may emit. They count
    // runs of neighbouring rows, not single rows. range includes both of its ends, and its third
    // argument is the step.
    void reloadKeepsPlace_data()
    {
        QTest::addColumn<QList<qint64>>("before");
        QTest::addColumn<QList<qint64>>("after");
        QTest::addColumn<QList<qint64>>("changed");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("resets");
        QTest::addColumn<int>("insertions");
        QTest::addColumn<int>("removals");
        QTest::addColumn<int>("changes");

        // clang-format off
        QTest::newRow("same list") << range(1, 50) << range(1, 50) << QList<qint64>{} << QString() << 0 << 0 << 0 << 0;
        // Ids 51 to 60 are new and 1 and 2 are gone. With the newest first, that is one run
        // inserted at the top and one run removed at the bottom.
        QTest::newRow("new on top, old gone at the end")
            << range(1, 50) << range(3, 60) << QList<qint64>{} << QString() << 0 << 1 << 1 << 0;
        // Ids 21 to 30 leave as one run, hence one removal. Cards 5 and 45 are not neighbours, so
        // their changes cannot share a range and give two signals.
        QTest::newRow("a run in the middle gone, two changed apart")
            << range(1, 50) << (range(1, 20) + range(31, 50)) << QList<qint64>{5, 45} << QString() << 0 << 0 << 1 << 2;
        QTest::newRow("neighbours changed: one range")
            << range(1, 50) << range(1, 50) << QList<qint64>{10, 11, 12} << QString() << 0 << 0 << 0 << 1;
        // No card matches "new" at first, so the list starts empty. The reload gives card 10 that
        // remark, and it arrives as an insertion, not as a change of a row already shown.
        QTest::newRow("same cards, a changed one enters the search")
            << range(1, 50) << range(1, 50) << QList<qint64>{10} << QStringLiteral("new") << 0 << 1 << 0 << 0;
        // The search first shows K1 and K10 to K19. After the reload K100 to K120 match too and
        // enter as one run on top, while card 15 stays in place and reports its new remarks.
        QTest::newRow("searched list keeps its place")
            << range(1, 50) << range(1, 120) << QList<qint64>{15} << QStringLiteral("k1") << 0 << 1 << 0 << 1;
        // Every other card deleted: too many runs to move the rows run by run.
        QTest::newRow("scattered removals reset")
            << range(1, 1200) << range(1, 1200, 2) << QList<qint64>{} << QString() << 1 << 0 << 0 << 0;
        // clang-format on
    }
    void reloadKeepsPlace()
    {
        QFETCH(QList<qint64>, before);
        QFETCH(QList<qint64>, after);
        QFETCH(QList<qint64>, changed);
        QFETCH(QString, search);
        QFETCH(int, resets);
        QFETCH(int, insertions);
        QFETCH(int, removals);
        QFETCH(int, changes);

        CardsViewModel model;
        // The search is set before the first publish, so both lists compared by the reload are
        // already filtered.
        model.setSearchText(search);
        model.publishCards(cards(before), CardStatusCounts{});
        CardListModel *rows = model.list();
        // The tester follows the model's signals and turns any breach of the item model rules,
        // such as a row count that does not fit an announced insertion, into a test failure.
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spies are attached after the first publish, so filling the model is not counted.
        QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy dataChanged(rows, &QAbstractItemModel::dataChanged);

        model.publishCards(cards(after, changed), CardStatusCounts{});

        // What a fresh model shows of the same list, row for row.
        CardsViewModel fresh;
        fresh.setSearchText(search);
        fresh.publishCards(cards(after, changed), CardStatusCounts{});
        QCOMPARE(shownIds(model), shownIds(fresh));
        // Matching ids alone would miss a row that kept its place but still shows old data.
        // Remarks are the one field that cards() varies, so they reveal it.
        for (int i = 0; i < rows->rowCount(); ++i)
            QCOMPARE(rows->data(rows->index(i), CardListModel::RemarksRole),
                     fresh.list()->data(fresh.list()->index(i), CardListModel::RemarksRole));
        // The content checks above would also pass if the model simply reset every time. These
        // counts are what prove that rows were moved or kept.
        QCOMPARE(reset.count(), resets);
        QCOMPARE(inserted.count(), insertions);
        QCOMPARE(removed.count(), removals);
        QCOMPARE(dataChanged.count(), changes);
    }

    // In select mode the marks follow the selection across a reload that leaves the rows as they were: every row
    // whose mark changes is signalled for the selected role.
    void marksAcrossAReload_data()
    {
        // The change column is a small script: steps separated by a comma and a blank, run in that
        // order against the model.
        QTest::addColumn<QStringList>("selectedBefore");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("selectedAfter");
        // clang-format off
        QTest::newRow("cleared while the reload runs") << QStringList{"K2", "K4"} << QStringLiteral("clear, reload") << QStringList{};
        QTest::newRow("cleared after the reload, as a command does") << QStringList{"K2", "K4"} << QStringLiteral("reload, clear") << QStringList{};
        // K2 is marked before and after, so K3 is the one row that has to be signalled here.
        QTest::newRow("one more marked while the reload runs") << QStringList{"K2"} << QStringLiteral("toggle K3, reload") << QStringList{"K2", "K3"};
        QTest::newRow("all marked while the reload runs") << QStringList{} << QStringLiteral("all, reload") << QStringList{"K1", "K2", "K3", "K4", "K5"};
        // clang-format on
    }
    void marksAcrossAReload()
    {
        QFETCH(QStringList, selectedBefore);
        QFETCH(QString, change);
        QFETCH(QStringList, selectedAfter);
        CardsViewModel model;
        model.publishCards(cards(range(1, 5)), CardStatusCounts{});
        model.setSelecting(true);
        model.setSelection(QSet<QString>(selectedBefore.cbegin(), selectedBefore.cend()));
        CardListModel *rows = model.list();
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSet<int> signalled;
        connect(rows, &QAbstractItemModel::dataChanged, rows,
                [&signalled](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                    // In Qt an empty role list means that any role may have changed, so it counts
                    // as a signal for the mark as well.
                    if (!roles.isEmpty() && !roles.contains(CardListModel::SelectedRole))
                        return;
                    // A dataChanged range includes both its first and its last row.
                    for (int row = from.row(); row <= to.row(); ++row)
                        signalled.insert(row);
                });

        // The last branch takes what follows the first blank as the key, so "toggle K3" toggles
        // K3.
        for (const QString &step : change.split(QStringLiteral(", "))) {
            if (step == QLatin1String("reload"))
                model.publishCards(cards(range(1, 5)), CardStatusCounts{});
            else if (step == QLatin1String("clear"))
                model.clearSelection();
            else if (step == QLatin1String("all"))
                model.toggleSelectAll();
            else
                model.toggleSelection(step.section(u' ', 1));
        }

        QCOMPARE(rows->rowCount(), 5);
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex at = rows->index(row);
            const QString key = rows->data(at, CardListModel::KeyRole).toString();
            QCOMPARE(rows->data(at, CardListModel::SelectedRole).toBool(), selectedAfter.contains(key));
            // Signals for rows whose mark stayed the same are tolerated; a missing one for a
            // changed mark is not. When K2 and K4 are cleared, rows 3 and 1 must have been
            // signalled.
            if (selectedBefore.contains(key) != selectedAfter.contains(key))
                QVERIFY2(signalled.contains(row), qPrintable(key));
        }
    }

    // A command in select mode: its reload brings the same cards back, then the marks go; the rows say so.
    void commandClearsTheMarks()
    {
        ScriptedBackend backend;
        QVERIFY(backend.ready());
        const QByteArray exported = R"([{"id":1,"key":"K1","status":"unused"},{"id":2,"key":"K2","status":"unused"},)"
                                    R"({"id":3,"key":"K3","status":"unused"}])";
        // This reply serves both the first load and the reload that follows the command, so the
        // cards come back unchanged and the marks are the only thing left to signal.
        backend.on("GET /admin/card/export/json", Reply::json(exported));
        backend.on("GET /admin/card/status_counts", Reply::json(R"({"all":3,"unused":3})"));
        backend.on("POST /admin/card/command", Reply::json(R"({"data":{"affected_count":2}})"));
        CardsViewModel model;
        runTask(model.load());
        QCOMPARE(model.list()->rowCount(), 3);
        model.setSelecting(true);
        model.setSelection({QStringLiteral("K1"), QStringLiteral("K3")});
        CardListModel *rows = model.list();
        QSet<int> signalled;
        // Connected after the selection is set, so signals from marking the cards cannot satisfy
        // the checks below.
        connect(rows, &QAbstractItemModel::dataChanged, rows,
                [&signalled](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                    if (roles.isEmpty() || roles.contains(CardListModel::SelectedRole)) {
                        for (int row = from.row(); row <= to.row(); ++row)
                            signalled.insert(row);
                    }
                });

        runTask(model.runCommand(CardCommand::SetRemarks, {"K1", "K3"}, QStringLiteral("x")));
        // One export request comes from load() and the second from the command's own reload.
        QCOMPARE(backend.sent("GET", "/admin/card/export/json").size(), 2);
        QVERIFY(!model.isSelecting());
        // Newest first: K3 is row 0, K1 row 2.
        QVERIFY(signalled.contains(0));
        QVERIFY(signalled.contains(2));
        for (int row = 0; row < rows->rowCount(); ++row)
            QVERIFY(!rows->data(rows->index(row), CardListModel::SelectedRole).toBool());
    }

    // Cards of one id (which the back end should not send) cannot be matched by id: the list is reset.
    void repeatedIdsReset()
    {
        CardsViewModel model;
        model.publishCards(cards({1, 2, 3}), CardStatusCounts{});
        QSignalSpy reset(model.list(), &QAbstractItemModel::modelReset);
        QList<Card> twice = cards({1, 2, 3});
        twice.append(card(2, QStringLiteral("K2b")));
        model.publishCards(twice, CardStatusCounts{});
        QCOMPARE(reset.count(), 1);
        // Both cards with id 2 stay visible; the reset drops neither of them.
        QCOMPARE(shownIds(model), (QList<qint64>{3, 2, 2, 1}));
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qint64>>("ids");
        // clang-format off
        QTest::newRow("non-ASCII lowered") << QStringLiteral("äb") << QList<qint64>{2};
        // The query is lowered like the data, so its capital A finds the small one in card 3.
        QTest::newRow("non-ASCII typed upper") << QStringLiteral("渠道 A") << QList<qint64>{3};
        QTest::newRow("Greek capital in the data") << QStringLiteral("σ") << QList<qint64>{4};
        QTest::newRow("not across two fields") << QStringLiteral("k1ip") << QList<qint64>{};
        // Card 2 ends in "a" and card 1, the next in the list, starts with K1. The query would
        // match if the texts of neighbouring cards ran together.
        QTest::newRow("not across two cards") << QStringLiteral("ak1") << QList<qint64>{};
        QTest::newRow("the end of the last card") << QStringLiteral("z") << QList<qint64>{1};
        QTest::newRow("a query holding the separator") << QStringLiteral("k\u0001") << QList<qint64>{};
        // Card 3 holds the letter three times yet gives one row. Card 2 matches by its final "a",
        // since "ä" is a different letter.
        QTest::newRow("many hits in one card, listed once") << QStringLiteral("a") << QList<qint64>{3, 2};
        // clang-format on
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QList<qint64>, ids);
        QList<Card> list{card(1, QStringLiteral("K1"), QStringLiteral("z")),
                         card(2, QStringLiteral("K2"), QStringLiteral("ÄBa")),
                         card(3, QStringLiteral("K3"), QStringLiteral("渠道 a aa")),
                         card(4, QStringLiteral("K4"), QStringLiteral("Σ"))};
        // Only card 1 has a first IP, which gives the query "k1ip" two fields of one card to run
        // across.
        list[0].firstIP = QStringLiteral("ip");
        CardsViewModel model;
        model.publishCards(list, CardStatusCounts{});
        model.setSearchText(query);
        QCOMPARE(shownIds(model), ids);
    }
};

// These tests need an event loop but no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TestCardsRows)
#include "tst_cards_rows.moc"
