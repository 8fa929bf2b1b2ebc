#include "APIError.h"
#include "AdminOpsTab.h"
#include "OpsJson.h"

#include <QJsonDocument>
#include <QtTest>

#include <limits>

namespace {
/// The value of {"v": <json>} as the readers see it.
QJsonObject holder(const char *json) { return QJsonDocument::fromJson(QByteArray("{\"v\":") + json + "}").object(); }
} // namespace

/// The JSON readers, the pager arithmetic and the section table of the operations center.
class TestAdminOpsHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("str");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<bool>("boolean");

        // clang-format off
        QTest::newRow("null") << QByteArray("null") << "" << qint64(0) << false;
        QTest::newRow("zero") << QByteArray("0") << "0" << qint64(0) << false;
        QTest::newRow("one") << QByteArray("1") << "1" << qint64(1) << true;
        QTest::newRow("minus three") << QByteArray("-3") << "-3" << qint64(-3) << true;
        QTest::newRow("hundred") << QByteArray("100") << "100" << qint64(100) << true;
        QTest::newRow("12.5") << QByteArray("12.5") << "12.5" << qint64(12) << true;
        QTest::newRow("0.1") << QByteArray("0.1") << "0.1" << qint64(0) << false;
        QTest::newRow("0.5") << QByteArray("0.5") << "0.5" << qint64(0) << false;
        QTest::newRow("42.9") << QByteArray("42.9") << "42.9" << qint64(42) << true;
        QTest::newRow("-3.9") << QByteArray("-3.9") << "-3.9" << qint64(-3) << true;
        QTest::newRow("huge") << QByteArray("1e300") << "1e+300" << std::numeric_limits<qint64>::max() << true;
        QTest::newRow("huge negative") << QByteArray("-1e300") << "-1e+300" << std::numeric_limits<qint64>::min() << true;
        QTest::newRow("true") << QByteArray("true") << "True" << qint64(1) << true;
        QTest::newRow("false") << QByteArray("false") << "False" << qint64(0) << false;
        QTest::newRow("text 42 framed") << QByteArray("\" 42 \"") << " 42 " << qint64(42) << false;
        QTest::newRow("text 42 newline") << QByteArray("\"42\\n\"") << "42\n" << qint64(0) << false;
        QTest::newRow("text ideographic space") << QByteArray("\"\u3000" "7\\t\"") << QString::fromUtf8("\u3000" "7\t") << qint64(7) << false;
        QTest::newRow("text 4.2") << QByteArray("\"4.2\"") << "4.2" << qint64(0) << false;
        QTest::newRow("text +7") << QByteArray("\"+7\"") << "+7" << qint64(7) << false;
        QTest::newRow("text minus") << QByteArray("\"-\"") << "-" << qint64(0) << false;
        QTest::newRow("text hex") << QByteArray("\"0x10\"") << "0x10" << qint64(0) << false;
        QTest::newRow("text grouped") << QByteArray("\"1,000\"") << "1,000" << qint64(0) << false;
        QTest::newRow("text overflow") << QByteArray("\"9223372036854775808\"") << "9223372036854775808" << qint64(0) << false;
        QTest::newRow("text ON") << QByteArray("\"ON\"") << "ON" << qint64(0) << true;
        QTest::newRow("text Yes blank") << QByteArray("\"Yes \"") << "Yes " << qint64(0) << true;
        QTest::newRow("text y") << QByteArray("\"y\"") << "y" << qint64(0) << false;
        QTest::newRow("text 1") << QByteArray("\"1\"") << "1" << qint64(1) << true;
        QTest::newRow("text no") << QByteArray("\"no\"") << "no" << qint64(0) << false;
        QTest::newRow("empty text") << QByteArray("\"\"") << "" << qint64(0) << false;
        QTest::newRow("array") << QByteArray("[1,\"a\"]") << "[1,\"a\"]" << qint64(0) << false;
        QTest::newRow("object") << QByteArray("{\"a\":1}") << "{\"a\":1}" << qint64(0) << false;
        // clang-format on
    }

    void readers()
    {
        QFETCH(QByteArray, json);
        const QJsonObject o = holder(json.constData());
        QVERIFY2(o.contains(QLatin1String("v")), json.constData());
        QTEST(dictStr(o, u"v"), "str");
        QTEST(dictInt(o, u"v"), "integer");
        QTEST(dictBool(o, u"v"), "boolean");
    }

    void missingKeyReadsEmpty()
    {
        const QJsonObject o;
        QCOMPARE(dictStr(o, u"v"), QString());
        QCOMPARE(dictInt(o, u"v"), 0);
        QCOMPARE(dictBool(o, u"v"), false);
        QVERIFY(dictObject(holder("[1]"), u"v").isEmpty());
        QVERIFY(dictObjectList(holder("[{\"a\":1},2]"), u"v").isEmpty());
        QCOMPARE(dictObjectList(holder("[{\"a\":1},{}]"), u"v").size(), 2);
    }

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
            QCOMPARE(dictInt(o, u"a"), 1);
        } catch (const APIError &e) {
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
        QTest::newRow("none") << qint64(0) << qint64(30) << qint64(1) << false;
        QTest::newRow("negative") << qint64(-5) << qint64(30) << qint64(1) << false;
        QTest::newRow("max total") << max << qint64(30) << max / 30 + 1 << true;
        QTest::newRow("max total, size 1") << max << qint64(1) << max << true;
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
        for (AdminOpsTab::Value tab : AdminOpsTab::allCases()) {
            raws << AdminOpsTab::rawValue(tab);
            if (!AdminOpsTab::superadminOnly(tab))
                offeredToAll << AdminOpsTab::label(tab);
            QCOMPARE(AdminOpsTab::fromRaw(AdminOpsTab::rawValue(tab)), std::optional(tab));
        }
        QCOMPARE(raws, (QStringList{"subAccounts", "verifyLogs", "orders", "tenants", "redemption", "monitor",
                                    "deviceBlacklist"}));
        QCOMPARE(offeredToAll, (QStringList{"子账号", "验证日志"}));
        QCOMPARE(AdminOpsTab::fromRaw(QStringLiteral("Orders")), std::nullopt);
        QCOMPARE(AdminOpsTab::fromRaw(QString()), std::nullopt);
        QCOMPARE(AdminOpsTab::label(AdminOpsTab::DeviceBlacklist), QStringLiteral("设备黑名单"));
    }
};

QTEST_GUILESS_MAIN(TestAdminOpsHelpers)
#include "tst_adminops_helpers.moc"
