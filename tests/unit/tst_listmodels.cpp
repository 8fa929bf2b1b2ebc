/*
 * Feeds list models one reply after another and checks what a view would notice: the rows'
 * content, the count and its signal, resets, and whether persistent indexes follow their rows.
 * Factories wrap models of different record types in one common shape, so a single script of steps
 * runs against each of them. The card list has its own script, because its rows change through the
 * screen model's filter, search and selection as well. Steps build on one another: each is judged
 * against the rows left by the step before, so their order is part of the test. A last test checks
 * that marking rows busy reports just the rows whose mark changed.
 */
#include "AnnouncementListModel.h"
#include "BillingLists.h"
#include "CardListModel.h"
#include "CardsViewModel.h"
#include "InstanceListModel.h"
#include "OpsRecords.h"
#include "RecordListModel.h"
#include "SecurityLists.h"
#include "tst_cards_data.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

/// One row as a test gives it: the key the list matches rows by, and a version that a reload may change.
struct Entry {
    int key;
    int version;
};

/// A list model fed the way its screen model feeds it, with the roles that show an entry's key and version.
struct Subject {
    // Owns the model. The feed function holds a plain pointer to the same object, which stays
    // valid when a Subject is moved but not once this pointer lets go of the model.
    std::unique_ptr<RowListModel> model;
    // Turns the entries into the model's own record type and hands over the complete list, as a
    // full reply would.
    std::function<void(const QList<Entry> &)> feed;
    int keyRole = 0;
    int versionRole = 0;
    std::function<QVariant(int version)> shown; ///< what the version role reads for a version
    int cap = -1;                               ///< the most rows the list shows, -1 for all
};

using Factory = std::function<Subject()>;

Subject incidents()
{
    auto *model = new SecurityIncidentListModel;
    // The values follow the order of Subject's members: model, feed, key role, version role,
    // shown. The cap is left out and keeps its default of -1.
    return {std::unique_ptr<RowListModel>(model),
            [model](const QList<Entry> &entries) {
                QList<SecurityIncidentItem> items;
                for (const Entry &e : entries) {
                    SecurityIncidentItem i;
                    i.id = e.key;
                    i.reasonLabel = QStringLiteral("事件 %1").arg(e.version);
                    items.append(i);
                }
                model->setItems(items);
            },
            SecurityIncidentListModel::RowIdRole, SecurityIncidentListModel::TitleRole,
            [](int v) { return QVariant(QStringLiteral("事件 %1").arg(v)); }};
}

// The version travels as a number here, not inside a label, so the expected value is a qint64
// variant and not text.
Subject reasons()
{
    auto *model = new SecurityReasonListModel;
    return {std::unique_ptr<RowListModel>(model),
            [model](const QList<Entry> &entries) {
                QList<SecurityReasonStat> items;
                for (const Entry &e : entries)
                    items.append(SecurityReasonStat{QString::number(e.key), QStringLiteral("原因"), e.version});
                model->setItems(items);
            },
            SecurityReasonListModel::ReasonCodeRole, SecurityReasonListModel::CountRole,
            [](int v) { return QVariant(qint64(v)); }};
}

Subject plans()
{
    auto *model = new BillingPlanListModel;
    return {std::unique_ptr<RowListModel>(model),
            [model](const QList<Entry> &entries) {
                QList<BillingPlan> items;
                for (const Entry &e : entries) {
                    BillingPlan p;
                    p.plan = QString::number(e.key);
                    p.label = QStringLiteral("套餐 %1").arg(e.version);
                    // The same for each plan, so that between two replies only the label can
                    // differ for a given key.
                    p.days = 30;
                    items.append(p);
                }
                model->setItems(items);
            },
            BillingPlanListModel::PlanRole, BillingPlanListModel::LabelRole,
            [](int v) { return QVariant(QStringLiteral("套餐 %1").arg(v)); }};
}

// The one subject with a cap: the model may hold more orders than it shows, and the test then
// expects the first ShownRows of the reply.
Subject orders()
{
    auto *model = new BillingOrderListModel;
    return {std::unique_ptr<RowListModel>(model),
            [model](const QList<Entry> &entries) {
                QList<BillingOrder> items;
                for (const Entry &e : entries) {
                    BillingOrder o;
                    o.outTradeNo = QString::number(e.key);
                    // The version becomes an amount, so version 3 is 300 fen. The expected text
                    // comes from yuanText too; the test therefore proves that the right amount
                    // reaches the row, not how yuanText formats it.
                    o.amountFen = qint64(e.version) * 100;
                    o.status = QStringLiteral("paid");
                    items.append(o);
                }
                model->setOrders(items);
            },
            BillingOrderListModel::OutTradeNoRole,
            BillingOrderListModel::AmountTextRole,
            [](int v) { return QVariant(yuanText(qint64(v) * 100)); },
            BillingOrderListModel::ShownRows};
}

Subject announcements()
{
    auto *model = new AnnouncementListModel;
    return {std::unique_ptr<RowListModel>(model),
            [model](const QList<Entry> &entries) {
                QList<Announcement> items;
                for (const Entry &e : entries) {
                    Announcement a;
                    a.id = e.key;
                    a.title = QStringLiteral("公告 %1").arg(e.version);
                    items.append(a);
                }
                model->setRows(items);
            },
            AnnouncementListModel::RowIdRole, AnnouncementListModel::TitleRole,
            [](int v) { return QVariant(QStringLiteral("公告 %1").arg(v)); }};
}

Subject instances()
{
    auto *model = new InstanceListModel;
    return {std::unique_ptr<RowListModel>(model),
            [model](const QList<Entry> &entries) {
                QList<Instance> items;
                for (const Entry &e : entries) {
                    Instance i;
                    i.id = e.key;
                    i.name = QStringLiteral("实例 %1").arg(e.version);
                    items.append(i);
                }
                model->setSource(items, QString());
            },
            InstanceListModel::RowIdRole, InstanceListModel::NameRole,
            [](int v) { return QVariant(QStringLiteral("实例 %1").arg(v)); }};
}

// Rows start as JSON and pass through readRecords, so decoding is part of the path under test. The
// key goes into both id and device_fp, and it is the fingerprint role that reads it back. The
// version is sent as a JSON number and is expected as text behind a prefix: version 2 reads as
// 原因：2.
Subject opsRows()
{
    auto *model = new RecordListModel<OpsBlacklistEntry>;
    return {
        std::unique_ptr<RowListModel>(model),
        [model](const QList<Entry> &entries) {
            QList<QJsonObject> rows;
            for (const Entry &e : entries)
                rows.append(QJsonObject{{"id", e.key}, {"device_fp", QString::number(e.key)}, {"reason", e.version}});
            model->setRows(readRecords<OpsBlacklistEntry>(rows));
        },
        OpsBlacklistEntry::FingerprintRole, OpsBlacklistEntry::ReasonLineRole,
        [](int v) { return QVariant(QStringLiteral("原因：%1").arg(v)); }};
}

/// A step of a list's life: the rows a reply gives, and whether the rows that stay keep their place (no reset).
struct Step {
    // Printed when a check fails, as the data row names only the model and not the step.
    const char *what;
    QList<Entry> entries;
    // False only skips the check of the indexes and of the reset signal; it does not demand a
    // reset.
    bool keepsPlace;
};

// The script shared by the models in followsEveryReply. The step after the repeated key is marked
// false as well, because the rows it starts from still hold key 1 twice and a key cannot tell them
// apart. The step that empties the list makes the next one start from nothing, so no row has a
// place to keep there.
const QList<Step> &lifeOfAList()
{
    // Static because callers get a reference; the list is built on the first call and outlives it.
    static const QList<Step> steps{
        {"the first load", {{1, 1}, {2, 1}, {3, 1}}, true},
        {"the same reply again", {{1, 1}, {2, 1}, {3, 1}}, true},
        {"a reload changes one row", {{1, 1}, {2, 2}, {3, 1}}, true},
        {"a row in the middle leaves", {{1, 1}, {3, 1}}, true},
        {"rows come at both ends", {{4, 1}, {1, 1}, {3, 2}, {5, 1}}, true},
        {"every row leaves", {}, true},
        {"more rows than some lists show",
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}},
         true},
        {"the first rows leave", {{9, 3}, {10, 1}}, true},
        {"the rows change their order", {{10, 1}, {9, 3}}, false},
        {"a key repeats", {{1, 1}, {1, 2}, {2, 1}}, false},
        {"a reload after a repeated key", {{1, 1}, {2, 1}}, false},
    };
    return steps;
}

// Reads the key as text, so that numeric ids and textual keys compare alike: id 4 and plan "4"
// both give "4".
QString keyAt(const Subject &s, int row) { return s.model->data(s.model->index(row, 0), s.keyRole).toString(); }

/// Cards of these ids, keyed "K<id>": those in `used` used, those in `changed` with other remarks.
QList<Card> cardsOf(const QList<qint64> &ids, const QList<qint64> &used = {}, const QList<qint64> &changed = {})
{
    // The ids are kept in the order given, and falling() supplies the order expected on screen.
    // For example, ids {1, 2} with {2} used give K1 unused and K2 used, both with remarks v1.
    QList<Card> out;
    for (const qint64 id : ids) {
        Card c;
        c.id = id;
        c.key = QStringLiteral("K%1").arg(id);
        c.status = used.contains(id) ? QStringLiteral("used") : QStringLiteral("unused");
        c.remarks = changed.contains(id) ? QStringLiteral("v2") : QStringLiteral("v1");
        out.append(c);
    }
    return out;
}

/// The list from the highest down, the order the card list shows ids in.
QList<qint64> falling(QList<qint64> list)
{
    // The parameter is a copy, so sorting it leaves the caller's list as it was.
    std::sort(list.begin(), list.end(), std::greater<>());
    return list;
}

/// A step of the card tab's list: what changes its rows, the ids shown after it, whether rows keep their place.
struct CardStep {
    const char *what;
    // Acts on the screen model and not on the list, so the test sees the list react through the
    // real connection between the two.
    std::function<void(CardsViewModel &)> apply;
    // The ids from the top row down, with the filter and search of earlier steps still in force.
    QList<qint64> shown;
    bool keepsPlace;
};

// The screen model keeps its state between steps. After the third step the used cards are 2, 6, 8
// and 10, so the status filter shows 10, 8, 6, 2. The search for "k1" then leaves only 10: it
// ignores case, and K1 matches too but is unused. The next reload adds a used card 12, which
// passes both and appears above 10.
const QList<CardStep> &lifeOfTheCardList()
{
    // Run once, on the first call; the lambda gives the helper lists a scope of their own.
    static const QList<CardStep> steps = [] {
        // The returned function captures the cards by value, as it runs long after the argument
        // here is gone.
        const auto publish = [](QList<Card> cards) {
            return [cards](CardsViewModel &m) { m.publishCards(cards, CardStatusCounts{}); };
        };
        QList<qint64> withoutFour = range(1, 12);
        withoutFour.removeOne(4);
        // Gives the ids 1, 2, 3, 2. The second card 2 gets a key of its own below, so the id
        // repeats while the keys stay distinct. The rows are matched by id, hence no step here or
        // right after it may rely on rows keeping their place.
        QList<Card> repeated = cardsOf({1, 2, 3});
        repeated.append(cardsOf({2}).first());
        repeated.last().key = QStringLiteral("K2b");
        return QList<CardStep>{
            {"a fresh set of cards", publish(cardsOf(range(1, 8), {2, 4, 6, 8})), falling(range(1, 8)), true},
            {"the same cards again", publish(cardsOf(range(1, 8), {2, 4, 6, 8})), falling(range(1, 8)), true},
            {"a reload changes, adds and removes cards",
             publish(cardsOf({1, 2, 3, 5, 6, 7, 8, 9, 10}, {2, 6, 8, 10}, {3})),
             {10, 9, 8, 7, 6, 5, 3, 2, 1},
             true},
            {"a status filter", [](CardsViewModel &m) { m.setStatus(CardStatus::Used); }, {10, 8, 6, 2}, false},
            {"a search within it", [](CardsViewModel &m) { m.setSearchText(QStringLiteral("k1")); }, {10}, false},
            {"a reload under the filter and search", publish(cardsOf(withoutFour, {2, 6, 8, 10, 12})), {12, 10}, true},
            {"the search cleared", [](CardsViewModel &m) { m.setSearchText(QString()); }, {12, 10, 8, 6, 2}, false},
            {"every status again", [](CardsViewModel &m) { m.setStatus(CardStatus::All); }, falling(withoutFour),
             false},
            {"cards selected",
             [](CardsViewModel &m) {
                 // The next reload drops card 5 and keeps card 9, so one selected row leaves and
                 // the other has to move up with its mark.
                 m.setSelection({QStringLiteral("K5"), QStringLiteral("K9")});
             },
             falling(withoutFour), true},
            {"a reload removes rows, selected ones among them", publish(cardsOf({1, 2, 3, 9})), {9, 3, 2, 1}, true},
            {"a large list", publish(cardsOf(range(1, 600))), falling(range(1, 600)), true},
            {"every other card gone (too many runs: a reset)", publish(cardsOf(range(1, 599, 2))),
             falling(range(1, 599, 2)), false},
            {"an id twice", publish(repeated), {3, 2, 2, 1}, false},
            {"a reload after an id twice", publish(cardsOf({1, 2, 3})), {3, 2, 1}, false},
            {"every card gone", publish({}), {}, true},
        };
    }();
    return steps;
}

} // namespace

// Lets a Factory be stored in a QVariant, which the data table needs. The macro specializes a Qt
// template, so it stands at global scope, outside the unnamed namespace, and ahead of the first
// use.
Q_DECLARE_METATYPE(Factory)

/// Every list model under QAbstractItemModelTester, fed through its own update path: a reload matched by key
/// (changes, insertions, removals), a reorder or a repeated key (a reset), and a list emptied. After each step
/// the rows shown are the rows given, a row that stays keeps its index, and count moves with the rows.
class TestListModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsEveryReply_data()
    {
        // The rows convert to Factory explicitly: a test row takes each value with the type it
        // has, and a bare function name would not match the column's type.
        QTest::addColumn<Factory>("factory");
        // clang-format off
        QTest::newRow("security incidents") << Factory(incidents);
        QTest::newRow("security reasons") << Factory(reasons);
        QTest::newRow("billing plans") << Factory(plans);
        QTest::newRow("billing orders") << Factory(orders);
        QTest::newRow("announcements") << Factory(announcements);
        QTest::newRow("instances") << Factory(instances);
        QTest::newRow("operations rows") << Factory(opsRows);
        // clang-format on
    }

    // Runs the whole script on one model, so that each step updates rows which earlier steps left
    // behind.
    void followsEveryReply()
    {
        QFETCH(Factory, factory);
        // Declared before the tester and the spies, so the model is destroyed after them.
        Subject s = factory();
        // Listens to the model's signals and checks its consistency at each change; a violation is
        // reported as a test failure.
        QAbstractItemModelTester tester(s.model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy countChanged(s.model.get(), &RowListModel::countChanged);
        QSignalSpy resets(s.model.get(), &QAbstractItemModel::modelReset);
        QCOMPARE(s.model->rowCount(), 0);

        for (const Step &step : lifeOfAList()) {
            // Where each row stood before, by key.
            QHash<QString, QPersistentModelIndex> before;
            // Persistent indexes are adjusted by the model as rows come and go, so comparing them
            // later shows whether the model announced the right rows. With a repeated key the last
            // row wins, which does no harm because the following step skips the comparison.
            for (int row = 0; row < s.model->rowCount(); ++row)
                before.insert(keyAt(s, row), QPersistentModelIndex(s.model->index(row, 0)));
            const int countBefore = s.model->rowCount();
            // Cleared just before the feed, so that the counts below belong to this step alone.
            countChanged.clear();
            resets.clear();

            s.feed(step.entries);

            const int shown = s.cap < 0 ? int(step.entries.size()) : std::min(int(step.entries.size()), s.cap);
            QVERIFY2(s.model->rowCount() == shown, step.what);
            QCOMPARE(s.model->property("count").toInt(), shown);
            // One signal per reply however many runs of rows change, and none when the number
            // stays. Going from two rows to four at both ends of an uncapped list takes two
            // insertions but must still give a single countChanged.
            QVERIFY2(countChanged.count() == (shown != countBefore ? 1 : 0), step.what);
            for (int row = 0; row < shown; ++row) {
                const Entry &e = step.entries.at(row);
                QVERIFY2(keyAt(s, row) == QString::number(e.key), step.what);
                QVERIFY2(s.model->data(s.model->index(row, 0), s.versionRole) == s.shown(e.version), step.what);
            }
            // With no rows before there is nothing to follow, and a reset is then acceptable too,
            // as on the first load.
            if (!step.keepsPlace || before.isEmpty())
                continue;
            QVERIFY2(resets.isEmpty(), step.what);
            for (int row = 0; row < shown; ++row) {
                // A key not found here is a new row. For one that stayed, the old index must have
                // moved along: when key 4 arrives in front, key 1 goes from row 0 to row 1 and its
                // index has to say 1.
                const auto stayed = before.constFind(keyAt(s, row));
                if (stayed != before.cend())
                    QVERIFY2(stayed->isValid() && stayed->row() == row, step.what);
            }
        }
    }

    // The card list is fed by its screen model: a set of cards, a filter or a search, a reload matched by id,
    // a selection. Each row shows the screen model's filtered card of its place.
    void cardListFollowsEveryChange()
    {
        CardsViewModel model;
        CardListModel *rows = model.list();
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy countChanged(rows, &RowListModel::countChanged);
        QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
        // Rows are told apart by id, not by key, because the list matches them by id.
        const auto idAt = [rows](int row) {
            return rows->data(rows->index(row), CardListModel::RowIdRole).toLongLong();
        };

        for (const CardStep &step : lifeOfTheCardList()) {
            QHash<qint64, QPersistentModelIndex> before;
            for (int row = 0; row < rows->rowCount(); ++row)
                before.insert(idAt(row), QPersistentModelIndex(rows->index(row)));
            const int countBefore = rows->rowCount();
            countChanged.clear();
            resets.clear();

            // Filters, searches, selections and reloads all pass through this one call, and the
            // checks below are the same for each.
            step.apply(model);

            const int shown = int(step.shown.size());
            QVERIFY2(rows->rowCount() == shown, step.what);
            QCOMPARE(rows->property("count").toInt(), shown);
            QVERIFY2(countChanged.count() == (shown != countBefore ? 1 : 0), step.what);
            for (int row = 0; row < shown; ++row) {
                const QModelIndex at = rows->index(row);
                // Compares the row with the screen model's card at the same position, so a list
                // that lags behind the filter is caught even if its ids look right.
                const Card &card = model.filteredCard(row);
                QVERIFY2(idAt(row) == step.shown.at(row), step.what);
                QVERIFY2(rows->data(at, CardListModel::KeyRole).toString() == card.key, step.what);
                QVERIFY2(rows->data(at, CardListModel::RemarksRole).toString() == card.remarks, step.what);
                // The selection goes by key. The script states no expected selection; what is
                // checked is that list and screen model agree on each row.
                QVERIFY2(rows->data(at, CardListModel::SelectedRole).toBool() == model.isSelected(card.key), step.what);
            }
            if (!step.keepsPlace || before.isEmpty())
                continue;
            // Reached also when only the selection changed: that must arrive as changed data and
            // not as a reset.
            QVERIFY2(resets.isEmpty(), step.what);
            for (int row = 0; row < shown; ++row) {
                const auto stayed = before.constFind(idAt(row));
                if (stayed != before.cend())
                    QVERIFY2(stayed->isValid() && stayed->row() == row, step.what);
            }
        }
    }

    void onlyTheBusyRowsAreReported_data()
    {
        QTest::addColumn<Factory>("factory");
        QTest::addColumn<int>("busyRole");
        // clang-format off
        QTest::newRow("announcements") << Factory(announcements) << int(AnnouncementListModel::BusyRole);
        QTest::newRow("instances") << Factory(instances) << int(InstanceListModel::BusyRole);
        // clang-format on
    }

    // The marks are given as ids while the signals speak of rows, so the expected numbers differ:
    // with ids 1, 2, 3 in order, id 2 is row 1.
    void onlyTheBusyRowsAreReported()
    {
        QFETCH(Factory, factory);
        QFETCH(int, busyRole);
        Subject s = factory();
        // The factory returns the base type. The cast gives null for a model without busy marks,
        // and the check below then ends the test before the pointer is used.
        auto *model = qobject_cast<BusyRowListModel *>(s.model.get());
        QVERIFY(model);
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        s.feed({{1, 1}, {2, 1}, {3, 1}});
        // Created after the first feed, so loading the rows leaves nothing in the record.
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        const auto busyRows = [&] {
            QList<int> rows;
            for (int row = 0; row < model->rowCount(); ++row) {
                if (model->data(model->index(row, 0), busyRole).toBool())
                    rows.append(row);
            }
            return rows;
        };
        // Unfolds each dataChanged range into single rows and then empties the spy, so a call
        // covers only what came since the last one. Duplicates are kept on purpose of the
        // comparison: a row reported twice makes it fail.
        const auto reportedRows = [&] {
            QList<int> rows;
            for (const QList<QVariant> &args : std::as_const(changed)) {
                const auto first = args.at(0).value<QModelIndex>();
                const auto last = args.at(1).value<QModelIndex>();
                for (int row = first.row(); row <= last.row(); ++row)
                    rows.append(row);
            }
            changed.clear();
            // Makes the result independent of the order in which the signals came.
            std::sort(rows.begin(), rows.end());
            return rows;
        };

        model->setMarked(model->busyRole(), {2});
        QCOMPARE(busyRows(), QList<int>{1});
        QCOMPARE(reportedRows(), QList<int>{1});
        // Marking the same id again changes nothing and must stay silent.
        model->setMarked(model->busyRole(), {2});
        QCOMPARE(reportedRows(), QList<int>{});
        model->setMarked(model->busyRole(), {3});
        QCOMPARE(busyRows(), QList<int>{2});
        // Moving the mark from id 2 to id 3 touches two rows: row 1 loses it and row 2 gains it.
        QCOMPARE(reportedRows(), (QList<int>{1, 2}));
        // A reload keeps the busy row busy; an id no row has makes none busy.
        s.feed({{3, 2}, {1, 1}});
        // Id 3 is now the first row. The mark follows the id, so row 0 is busy and not row 2,
        // where it was before.
        QCOMPARE(busyRows(), QList<int>{0});
        // Drops what the reload itself reported, so the next check sees only the effect of
        // setMarked.
        changed.clear();
        model->setMarked(model->busyRole(), {99});
        QCOMPARE(busyRows(), QList<int>{});
        // Row 0 is reported because it lost its mark, though no row gained one.
        QCOMPARE(reportedRows(), QList<int>{0});
        model->setMarked(model->busyRole(), {});
        // Id 99 had no row, so taking its mark away alters nothing that is shown.
        QCOMPARE(reportedRows(), QList<int>{});
    }
};

// Runs with a core application only; the models are read directly and no window or view is needed.
QTEST_GUILESS_MAIN(TestListModels)
#include "tst_listmodels.moc"
