/*
 * Checks the pure helpers of the operations center, with neither a server nor a window. Replies
 * must be a single JSON object, and anything else ends in one APIError text. The pager's page
 * count, visibility and step rules are tried on the same rows of totals and sizes, up to the
 * largest qint64. The section table is walked once to prove its order, its raw names and which
 * sections need a superadmin.
 */
#include "APIError.h"
#include "AdminOpsSection.h"
#include "Lenient.h"
#include "OpsJson.h"

#include <QtTest>

#include <limits>

/// The one-object reply rule, the pager arithmetic and the section table of the operations center.
class TestAdminOpsHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void objectReplyRule_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        // clang-format off
        QTest::newRow("object") << QByteArray(" \n{\"a\":1}") << true;
        QTest::newRow("list") << QByteArray("[{\"a\":1}]") << false;
        QTest::newRow("page") << QByteArray("<html><body>登录</body></html>") << false;
        QTest::newRow("broken") << QByteArray("{\"a\":") << false;
        QTest::newRow("number") << QByteArray("42") << false;
        QTest::newRow("empty") << QByteArray() << false;
        // clang-format on
    }

    void objectReplyRule()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        try {
            const QJsonObject o = opsObjectReply(body);
            QVERIFY(ok);
            // Reading the value back proves that the parsed object itself is returned, leading
            // white space and all.
            QCOMPARE(intFromTrimmedDigits(o, u"a"), 1);
        } catch (const APIError &e) {
            // Reached when the helper threw, which is right for the rows marked false. A bad body
            // that parsed would already have failed at QVERIFY(ok).
            QVERIFY(!ok);
            QCOMPARE(e.errorDescription(), QStringLiteral("数据解析失败：响应非 JSON 对象"));
        }
    }

    void pager_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("pageSize");
        QTest::addColumn<qint64>("pages");
        QTest::addColumn<bool>("shown");
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        // clang-format off
        QTest::newRow("30 of 30") << qint64(30) << qint64(30) << qint64(1) << false;
        QTest::newRow("31 of 30") << qint64(31) << qint64(30) << qint64(2) << true;
        // A total of zero or less still counts as one page, so that page 1 exists, and the pager
        // stays hidden.
        QTest::newRow("none") << qint64(0) << qint64(30) << qint64(1) << false;
        QTest::newRow("negative") << qint64(-5) << qint64(30) << qint64(1) << false;
        // The largest qint64 divided by 30 leaves a remainder of 7, hence the extra page. Rounding
        // up by adding 29 to the total first would overflow.
        QTest::newRow("max total") << max << qint64(30) << max / 30 + 1 << true;
        QTest::newRow("max total, size 1") << max << qint64(1) << max << true;
        // A size of 0 must not reach the division; taken as 1, it gives three pages for three
        // entries.
        QTest::newRow("size 0 counts as 1") << qint64(3) << qint64(0) << qint64(3) << true;
        // clang-format on
    }

    void pager()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, pageSize);
        QFETCH(qint64, pages);
        QCOMPARE(OpsPaging::pageCount(total, pageSize), pages);
        QTEST(OpsPaging::shown(total, pageSize), "shown");
        // The last page has no next one. The page before it does, which can be asked only where
        // there are at least two pages.
        QVERIFY(!OpsPaging::canGoForward(pages, total, pageSize));
        if (pages > 1)
            QVERIFY(OpsPaging::canGoForward(pages - 1, total, pageSize));
    }

    void pagerTexts()
    {
        QCOMPARE(OpsPaging::label(1, 31, 30), QStringLiteral("第 1/2 页 · 共 31 条"));
        QVERIFY(!OpsPaging::canGoBack(1));
        QVERIFY(OpsPaging::canGoBack(2));
    }

    void sectionTable()
    {
        QStringList raws;
        QStringList offeredToAll;
        for (AdminOpsSection::Value tab : AdminOpsSection::allCases()) {
            raws << AdminOpsSection::rawValue(tab);
            if (!AdminOpsSection::superadminOnly(tab))
                offeredToAll << AdminOpsSection::label(tab);
            // Raw values have to lead back to their section, since tabs are opened by these
            // strings.
            QCOMPARE(AdminOpsSection::fromRaw(AdminOpsSection::rawValue(tab)), std::optional(tab));
        }
        QCOMPARE(raws, (QStringList{"subAccounts", "verifyLogs", "orders", "tenants", "redemption", "monitor",
                                    "deviceBlacklist"}));
        QCOMPARE(offeredToAll, (QStringList{"子账号", "验证日志"}));
        // The lookup minds the case, and an empty string is no section either.
        QCOMPARE(AdminOpsSection::fromRaw(QStringLiteral("Orders")), std::nullopt);
        QCOMPARE(AdminOpsSection::fromRaw(QString()), std::nullopt);
        QCOMPARE(AdminOpsSection::label(AdminOpsSection::DeviceBlacklist), QStringLiteral("设备黑名单"));
    }
};

QTEST_GUILESS_MAIN(TestAdminOpsHelpers)
#include "tst_adminops_helpers.moc"
