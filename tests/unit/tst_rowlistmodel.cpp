/*
 * Exercises RowListModel through a minimal subclass that stores rows of an id and a text. Short
 * specs are turned into rows, loaded by a reset and then replaced by an update, while signal spies
 * count what the model reports. The final contents are compared as a view would read them, so both
 * the signals and the resulting data are covered. A second case follows which rows are signalled
 * when the set of marked ids changes.
 */
#include "RowListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

struct Row {
    int id = 0;
    QString text;
    // Equality covers the text as well as the id, so a row can keep its key and still count as
    // changed.
    friend bool operator==(const Row &, const Row &) = default;
};

/// A list keyed by id, read the way a view reads it.
class Rows : public RowListModel
{
public:
    using RowListModel::RowListModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Other roles, MarkRole included, give an empty variant; the mark test looks at signals
        // and never reads a mark back.
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        return QStringLiteral("%1:%2").arg(m_rows.at(index.row()).id).arg(m_rows.at(index.row()).text);
    }
    void update(QList<Row> next)
    {
        // The id serves as the key that pairs old rows with new ones, the same value idAt()
        // returns.
        updateRows(m_rows, std::move(next), [](const Row &r) { return r.id; });
    }
    void reset(QList<Row> next)
    {
        // The assignment is passed as a callback so that the base class can run it within its
        // reset. It captures next by reference and therefore must run before this method returns.
        resetRows([&] { m_rows = std::move(next); });
    }
    QStringList shown() const
    {
        // Reads through rowCount(), index() and data() instead of m_rows, so that the comparison
        // covers the path a view uses.
        QStringList out;
        for (int i = 0; i < rowCount(); ++i)
            out << data(index(i), Qt::DisplayRole).toString();
        return out;
    }

    static constexpr int MarkRole = Qt::UserRole;

protected:
    qsizetype size() const override { return m_rows.size(); }
    qint64 idAt(int row) const override { return m_rows.at(row).id; }

private:
    QList<Row> m_rows;
};

QList<Row> rows(const QString &spec)
{
    // "1a 2b": id 1 with text "a", id 2 with text "b".
    QList<Row> out;
    // Skipping empty parts makes "" an empty list; otherwise it would yield one row with id 0 and
    // no text. The last character is the text and everything before it the id, so "12c" becomes 12
    // and "c".
    for (const QString &part : spec.split(u' ', Qt::SkipEmptyParts))
        out.append({part.left(part.size() - 1).toInt(), part.right(1)});
    return out;
}

} // namespace

/// A reload reports what changed row by row, so that a view keeps its place; only a reorder resets.
class TestRowListModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void updatesRowByRow_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // These three columns count signals, not rows: neighbouring rows that go or come together
        // share one signal.
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("changed");
        QTest::addColumn<bool>("reset");

        // clang-format off
        QTest::newRow("same rows") << "1a 2b 3c" << "1a 2b 3c" << 0 << 0 << 0 << false;
        QTest::newRow("one text changed") << "1a 2b 3c" << "1a 2x 3c" << 0 << 0 << 1 << false;
        QTest::newRow("first row deleted") << "1a 2b 3c" << "2b 3c" << 1 << 0 << 0 << false;
        // Ids 2, 3 and 4 form one run, hence a single removal.
        QTest::newRow("middle rows deleted") << "1a 2b 3c 4d 5e" << "1a 5e" << 1 << 0 << 0 << false;
        // Ids 1, 3 and 5 are separated by the surviving rows 2 and 4, which makes three
        // insertions.
        QTest::newRow("rows inserted at top and inside") << "2b 4d" << "1a 2b 3c 4d 5e" << 0 << 3 << 0 << false;
        // Id 2 goes, 0 and 4 come in at separate places, and 3 keeps its place but changes its
        // text: one removal, two insertions, one change.
        QTest::newRow("insert, delete and change at once") << "1a 2b 3c" << "0z 1a 3x 4d" << 1 << 2 << 1 << false;
        QTest::newRow("from empty") << "" << "1a 2b" << 0 << 1 << 0 << false;
        QTest::newRow("to empty") << "1a 2b" << "" << 1 << 0 << 0 << false;
        QTest::newRow("reordered") << "1a 2b 3c" << "3c 1a 2b" << 0 << 0 << 0 << true;
        // Id 1 appears twice in the new list, so rows can no longer be paired by key and the model
        // falls back to a reset.
        QTest::newRow("repeated key") << "1a 2b" << "1a 1b" << 0 << 0 << 0 << true;
        // clang-format on
    }

    void updatesRowByRow()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, removed);
        QFETCH(int, inserted);
        QFETCH(int, changed);
        QFETCH(bool, reset);

        Rows model;
        // The tester listens to the model from here on and reports inconsistent signals or indexes
        // as test failures.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The starting rows are loaded before the spies exist, so this reset is not counted.
        model.reset(rows(before));
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy counts(&model, &RowListModel::countChanged);

        model.update(rows(after));

        Rows expected;
        expected.reset(rows(after));
        QCOMPARE(model.shown(), expected.shown());
        QCOMPARE(resets.count(), reset ? 1 : 0);
        // The row counts are compared only without a reset; their zeros in the two reset rows are
        // placeholders.
        if (!reset) {
            QCOMPARE(removes.count(), removed);
            QCOMPARE(inserts.count(), inserted);
            QCOMPARE(changes.count(), changed);
        }
        // The count is announced once per update however many steps it took: going from three rows
        // to four by one removal and two insertions still gives one signal. Equal sizes give none,
        // even after a reset.
        QCOMPARE(counts.count(), rows(before).size() == rows(after).size() ? 0 : 1);
    }

    // A mark is signalled on exactly the rows whose mark moved, the row read without an id (0) among them.
    void marksSignalTheRowsTheyMove()
    {
        Rows model;
        model.reset(rows(QStringLiteral("1a 0b 3c")));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const auto signalled = [&] {
            QList<int> out;
            for (const QList<QVariant> &args : std::as_const(changed)) {
                if (args.at(2).value<QList<int>>() != QList<int>{Rows::MarkRole})
                    out << -1; // a signal of other roles
                // Ranges are expanded into single rows, so one signal for rows 0 to 2 and three
                // separate signals in that order give the same list.
                for (int r = args.at(0).toModelIndex().row(); r <= args.at(1).toModelIndex().row(); ++r)
                    out << r;
            }
            // Emptying the spy makes each call report only what happened since the previous one.
            changed.clear();
            return out;
        };
        model.setMarked(Rows::MarkRole, {0});
        QCOMPARE(signalled(), QList<int>{1});
        // Id 0 was marked already, so only row 2, which holds id 3, is signalled.
        model.setMarked(Rows::MarkRole, {0, 3});
        QCOMPARE(signalled(), QList<int>{2});
        // The new set replaces the old one: row 0 gains its mark while rows 1 and 2 lose theirs.
        model.setMarked(Rows::MarkRole, {1});
        QCOMPARE(signalled(), (QList<int>{0, 1, 2}));
        model.setMarked(Rows::MarkRole, {1});
        QCOMPARE(signalled(), QList<int>{});
    }
};

QTEST_GUILESS_MAIN(TestRowListModel)
#include "tst_rowlistmodel.moc"
