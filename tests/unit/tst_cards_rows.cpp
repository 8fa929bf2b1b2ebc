// The card list's rows across reloads (by id, without a table of keys) and the search over all cards' packed text.
#include "CardListModel.h"
#include "CardsViewModel.h"
#include "tst_cards_data.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

Card card(qint64 id, const QString &key, const QString &remarks = {})
{
    Card c;
    c.id = id;
    c.key = key;
    c.status = QStringLiteral("unused");
    c.remarks = remarks;
    return c;
}

QList<Card> cards(const QList<qint64> &ids, const QList<qint64> &changed = {})
{
    QList<Card> out;
    for (qint64 id : ids)
        out.append(card(id, QStringLiteral("K%1").arg(id), changed.contains(id) ? QStringLiteral("new") : QString()));
    return out;
}

QList<qint64> shownIds(const CardsViewModel &model)
{
    QList<qint64> ids;
    const CardListModel *rows = model.list();
    for (int i = 0; i < rows->rowCount(); ++i)
        ids.append(rows->data(rows->index(i), CardListModel::IdRole).toLongLong());
    return ids;
}

} // namespace

class TestCardsRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
        QTest::newRow("new on top, old gone at the end")
            << range(1, 50) << range(3, 60) << QList<qint64>{} << QString() << 0 << 1 << 1 << 0;
        QTest::newRow("a run in the middle gone, two changed apart")
            << range(1, 50) << (range(1, 20) + range(31, 50)) << QList<qint64>{5, 45} << QString() << 0 << 0 << 1 << 2;
        QTest::newRow("neighbours changed: one range")
            << range(1, 50) << range(1, 50) << QList<qint64>{10, 11, 12} << QString() << 0 << 0 << 0 << 1;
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
        model.setSearchText(search);
        model.publishCards(cards(before), CardStatusCounts{});
        CardListModel *rows = model.list();
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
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
        for (int i = 0; i < rows->rowCount(); ++i)
            QCOMPARE(rows->data(rows->index(i), CardListModel::RemarksRole),
                     fresh.list()->data(fresh.list()->index(i), CardListModel::RemarksRole));
        QCOMPARE(reset.count(), resets);
        QCOMPARE(inserted.count(), insertions);
        QCOMPARE(removed.count(), removals);
        QCOMPARE(dataChanged.count(), changes);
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
        QCOMPARE(shownIds(model), (QList<qint64>{3, 2, 2, 1}));
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qint64>>("ids");
        // clang-format off
        QTest::newRow("non-ASCII lowered") << QStringLiteral("äb") << QList<qint64>{2};
        QTest::newRow("non-ASCII typed upper") << QStringLiteral("渠道 A") << QList<qint64>{3};
        QTest::newRow("Greek capital in the data") << QStringLiteral("σ") << QList<qint64>{4};
        QTest::newRow("not across two fields") << QStringLiteral("k1ip") << QList<qint64>{};
        QTest::newRow("not across two cards") << QStringLiteral("ak1") << QList<qint64>{};
        QTest::newRow("the end of the last card") << QStringLiteral("z") << QList<qint64>{1};
        QTest::newRow("a query holding the separator") << QStringLiteral("k\u0001") << QList<qint64>{};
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
        list[0].firstIP = QStringLiteral("ip");
        CardsViewModel model;
        model.publishCards(list, CardStatusCounts{});
        model.setSearchText(query);
        QCOMPARE(shownIds(model), ids);
    }
};

QTEST_GUILESS_MAIN(TestCardsRows)
#include "tst_cards_rows.moc"
