/*
 * Checks the tab table from both sides: a fixed list of raw names pins spelling and order, and the
 * enumeration's meta-object shows that no value lacks a row. A new tab therefore fails the first
 * test until its name joins the list.
 */
#include "AppTab.h"

#include <QMetaEnum>
#include <QtTest>

#include <stdexcept>

/// The tab names the rest of the app passes around: one row per tab, in order, case-sensitive.
class TestAppTab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawValuesRoundTrip()
    {
        const QStringList raws{QStringLiteral("dashboard"), QStringLiteral("instances"), QStringLiteral("cards"),
                               QStringLiteral("security"), QStringLiteral("billing")};
        // A mismatch ends the test here, so at(i) below cannot run past the end of allCases().
        QCOMPARE(AppTab::allCases().size(), raws.size());
        for (qsizetype i = 0; i < raws.size(); ++i) {
            const AppTab::Value tab = AppTab::allCases().at(i);
            QCOMPARE(AppTab::rawValue(tab), raws.at(i));
            QCOMPARE(AppTab::fromRaw(raws.at(i)), std::optional<AppTab::Value>(tab));
        }
    }

    // A tab added to the enumeration without its row would be shown as another tab.
    void everyCaseHasItsOwnRow()
    {
        const QMetaEnum cases = QMetaEnum::fromType<AppTab::Value>();
        QCOMPARE(AppTab::allCases().size(), cases.keyCount());
        QSet<QString> raws;
        for (int i = 0; i < cases.keyCount(); ++i) {
            const auto tab = AppTab::Value(cases.value(i));
            QVERIFY2(AppTab::allCases().contains(tab), cases.key(i));
            raws.insert(AppTab::rawValue(tab));
        }
        // The set drops duplicates: if two of the five tabs shared a raw name, it would hold 4.
        QCOMPARE(raws.size(), cases.keyCount());
        // The key count, 5 here, lies outside the enumeration only while its values run from 0
        // without gaps.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, (void)AppTab::title(AppTab::Value(cases.keyCount())));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, (void)AppTab::rawValue(AppTab::Value(-1)));
    }

    void otherTextsAreNone_data()
    {
        QTest::addColumn<QString>("raw");
        // clang-format off
        QTest::newRow("capitalised") << QStringLiteral("Dashboard");
        QTest::newRow("empty") << QString();
        QTest::newRow("padded") << QStringLiteral(" cards");
        QTest::newRow("title") << QStringLiteral("总览");
        QTest::newRow("enum name") << QStringLiteral("Billing");
        // clang-format on
    }
    void otherTextsAreNone()
    {
        QFETCH(QString, raw);
        // Lookup must neither trim nor fold case: " cards" and "Dashboard" each miss a valid name
        // by one character.
        QVERIFY(!AppTab::fromRaw(raw).has_value());
    }
};

QTEST_GUILESS_MAIN(TestAppTab)
#include "tst_apptab.moc"
