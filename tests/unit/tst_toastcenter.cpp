#include "ToastCenter.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <optional>

/// One toast at a time: a new one replaces the shown one at once, and only the latest one's hide runs.
class TestToastCenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsEmptyAndShowsAtOnce()
    {
        ToastCenter center;
        QVERIFY(!center.item());
        QVERIFY(!center.isShown());
        QSignalSpy changed(&center, &ToastCenter::itemChanged);

        center.show(QStringLiteral("启用卡密成功，影响 3 张"), ToastStyle::Info);
        QCOMPARE(changed.count(), 1);
        QVERIFY(center.isShown());
        QCOMPARE(center.text(), QStringLiteral("启用卡密成功，影响 3 张"));
        QCOMPARE(center.style(), ToastStyle::Info);
        QVERIFY(!center.item()->id.isNull());
    }

    void hidesAfterTheDelay()
    {
        ToastCenter center;
        center.setHideDelay(150);
        QSignalSpy changed(&center, &ToastCenter::itemChanged);
        QElapsedTimer clock;
        clock.start();
        center.show(QString(), ToastStyle::Success); // an empty text still shows (the icon alone)
        QVERIFY(center.isShown());
        QTRY_VERIFY_WITH_TIMEOUT(!center.isShown(), 2000);
        QVERIFY(clock.elapsed() >= 150);
        QCOMPARE(changed.count(), 2);
    }

    void aReplacingToastKeepsItsFullDelay_data()
    {
        QTest::addColumn<QString>("secondText");
        QTest::addColumn<ToastStyle::Value>("secondStyle");
        // clang-format off
        QTest::newRow("another toast") << QStringLiteral("删除失败") << ToastStyle::Error;
        QTest::newRow("the same text and style") << QStringLiteral("已复制") << ToastStyle::Success;
        // clang-format on
    }

    void aReplacingToastKeepsItsFullDelay()
    {
        QFETCH(QString, secondText);
        QFETCH(ToastStyle::Value, secondStyle);
        ToastCenter center;
        center.setHideDelay(300);
        center.show(QStringLiteral("已复制"), ToastStyle::Success);
        const QUuid first = center.item()->id;

        // The second toast comes from a timer two thirds into the first one's delay; another, due well past
        // the first toast's hide time, looks whether that hide ran (timers fire in the order they fall due).
        QElapsedTimer sinceSecond;
        std::optional<bool> shownPastFirstHide;
        QString textPastFirstHide;
        QTimer::singleShot(200, Qt::PreciseTimer, &center, [&] {
            sinceSecond.start();
            center.show(secondText, secondStyle);
            QTimer::singleShot(200, Qt::PreciseTimer, &center, [&] {
                shownPastFirstHide = center.isShown();
                textPastFirstHide = center.text();
            });
        });
        QTRY_VERIFY(sinceSecond.isValid());
        QVERIFY(center.item()->id != first);
        QCOMPARE(center.text(), secondText);
        QCOMPARE(center.style(), secondStyle);

        // Past the first toast's hide time: the first hide must not have run.
        QTRY_VERIFY(shownPastFirstHide.has_value());
        QVERIFY(*shownPastFirstHide);
        QCOMPARE(textPastFirstHide, secondText);

        QTRY_VERIFY_WITH_TIMEOUT(!center.isShown(), 2000);
        QVERIFY(sinceSecond.elapsed() >= 300);
    }

    void itemsAreEqualByIdOnly()
    {
        const QUuid id = QUuid::createUuid();
        QVERIFY((ToastItem{id, QStringLiteral("a"), ToastStyle::Info}
                 == ToastItem{id, QStringLiteral("b"), ToastStyle::Error}));
        QVERIFY(!(ToastItem{id, QStringLiteral("a"), ToastStyle::Info}
                  == ToastItem{QUuid::createUuid(), QStringLiteral("a"), ToastStyle::Info}));
    }

    // The one check at the real delay: still there just before 2.4 s, gone just after.
    void theRealDelayIsTwoPointFourSeconds()
    {
        ToastCenter center;
        QCOMPARE(center.hideDelay(), 2400);
        center.show(QStringLiteral("登录成功"), ToastStyle::Success);
        std::optional<bool> shownJustBefore;
        QTimer::singleShot(2250, Qt::PreciseTimer, &center, [&] { shownJustBefore = center.isShown(); });
        QVERIFY(QTest::qWaitFor([&] { return shownJustBefore.has_value(); }, 4000));
        QVERIFY(*shownJustBefore);
        QTRY_VERIFY_WITH_TIMEOUT(!center.isShown(), 600);
    }
};

QTEST_GUILESS_MAIN(TestToastCenter)
#include "tst_toastcenter.moc"
