#include "AnnouncementListModel.h"
#include "BillingLists.h"
#include "InstanceListModel.h"
#include "OpsRowModel.h"
#include "SecurityLists.h"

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
    std::unique_ptr<RowListModel> model;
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
            SecurityIncidentListModel::IdRole, SecurityIncidentListModel::TitleRole,
            [](int v) { return QVariant(QStringLiteral("事件 %1").arg(v)); }};
}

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
                    p.days = 30;
                    items.append(p);
                }
                model->setItems(items);
            },
            BillingPlanListModel::PlanRole, BillingPlanListModel::LabelRole,
            [](int v) { return QVariant(QStringLiteral("套餐 %1").arg(v)); }};
}

Subject orders()
{
    auto *model = new BillingOrderListModel;
    return {std::unique_ptr<RowListModel>(model),
            [model](const QList<Entry> &entries) {
                QList<BillingOrder> items;
                for (const Entry &e : entries) {
                    BillingOrder o;
                    o.outTradeNo = QString::number(e.key);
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
            AnnouncementListModel::IdRole, AnnouncementListModel::TitleRole,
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
            InstanceListModel::IdRole, InstanceListModel::NameRole,
            [](int v) { return QVariant(QStringLiteral("实例 %1").arg(v)); }};
}

Subject opsRows()
{
    const auto field = [](const char *name) {
        return [key = QString::fromLatin1(name)](const QJsonObject &row) { return row.value(key).toVariant(); };
    };
    auto *model = new OpsRowModel({{"rowId", field("id")}, {"version", field("version")}});
    const QHash<int, QByteArray> names = model->roleNames();
    return {std::unique_ptr<RowListModel>(model),
            [model](const QList<Entry> &entries) {
                QList<QJsonObject> rows;
                for (const Entry &e : entries)
                    rows.append(QJsonObject{{"id", e.key}, {"version", e.version}});
                model->setRows(rows);
            },
            names.key("rowId"), names.key("version"), [](int v) { return QVariant(qint64(v)); }};
}

/// A step of a list's life: the rows a reply gives, and whether the rows that stay keep their place (no reset).
struct Step {
    const char *what;
    QList<Entry> entries;
    bool keepsPlace;
};

const QList<Step> &lifeOfAList()
{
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

QString keyAt(const Subject &s, int row) { return s.model->data(s.model->index(row, 0), s.keyRole).toString(); }

} // namespace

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

    void followsEveryReply()
    {
        QFETCH(Factory, factory);
        Subject s = factory();
        QAbstractItemModelTester tester(s.model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy countChanged(s.model.get(), &RowListModel::countChanged);
        QSignalSpy resets(s.model.get(), &QAbstractItemModel::modelReset);
        QCOMPARE(s.model->rowCount(), 0);

        for (const Step &step : lifeOfAList()) {
            // Where each row stood before, by key.
            QHash<QString, QPersistentModelIndex> before;
            for (int row = 0; row < s.model->rowCount(); ++row)
                before.insert(keyAt(s, row), QPersistentModelIndex(s.model->index(row, 0)));
            const int countBefore = s.model->rowCount();
            countChanged.clear();
            resets.clear();

            s.feed(step.entries);

            const int shown = s.cap < 0 ? int(step.entries.size()) : std::min(int(step.entries.size()), s.cap);
            QVERIFY2(s.model->rowCount() == shown, step.what);
            QCOMPARE(s.model->property("count").toInt(), shown);
            QVERIFY2(countChanged.count() == (shown != countBefore ? 1 : 0), step.what);
            for (int row = 0; row < shown; ++row) {
                const Entry &e = step.entries.at(row);
                QVERIFY2(keyAt(s, row) == QString::number(e.key), step.what);
                QVERIFY2(s.model->data(s.model->index(row, 0), s.versionRole) == s.shown(e.version), step.what);
            }
            if (!step.keepsPlace || before.isEmpty())
                continue;
            QVERIFY2(resets.isEmpty(), step.what);
            for (int row = 0; row < shown; ++row) {
                const auto stayed = before.constFind(keyAt(s, row));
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

    void onlyTheBusyRowsAreReported()
    {
        QFETCH(Factory, factory);
        QFETCH(int, busyRole);
        Subject s = factory();
        auto *model = qobject_cast<BusyRowListModel *>(s.model.get());
        QVERIFY(model);
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        s.feed({{1, 1}, {2, 1}, {3, 1}});
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        const auto busyRows = [&] {
            QList<int> rows;
            for (int row = 0; row < model->rowCount(); ++row) {
                if (model->data(model->index(row, 0), busyRole).toBool())
                    rows.append(row);
            }
            return rows;
        };
        const auto reportedRows = [&] {
            QList<int> rows;
            for (const QList<QVariant> &args : std::as_const(changed)) {
                const auto first = args.at(0).value<QModelIndex>();
                const auto last = args.at(1).value<QModelIndex>();
                for (int row = first.row(); row <= last.row(); ++row)
                    rows.append(row);
            }
            changed.clear();
            std::sort(rows.begin(), rows.end());
            return rows;
        };

        model->setBusyID(2);
        QCOMPARE(busyRows(), QList<int>{1});
        QCOMPARE(reportedRows(), QList<int>{1});
        model->setBusyID(2);
        QCOMPARE(reportedRows(), QList<int>{});
        model->setBusyID(3);
        QCOMPARE(busyRows(), QList<int>{2});
        QCOMPARE(reportedRows(), (QList<int>{1, 2}));
        // A reload keeps the busy row busy; an id no row has makes none busy.
        s.feed({{3, 2}, {1, 1}});
        QCOMPARE(busyRows(), QList<int>{0});
        changed.clear();
        model->setBusyID(99);
        QCOMPARE(busyRows(), QList<int>{});
        QCOMPARE(reportedRows(), QList<int>{0});
        model->setBusyID(std::nullopt);
        QCOMPARE(reportedRows(), QList<int>{});
    }
};

QTEST_GUILESS_MAIN(TestListModels)
#include "tst_listmodels.moc"
