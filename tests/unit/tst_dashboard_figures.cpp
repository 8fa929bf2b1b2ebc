/*
 * Checks the values DashboardFigures computes for the dashboard's cards, with no window and no
 * server. Most rows hold a raw JSON reply; two helpers parse it into the typed struct and wrap
 * that in a QVariant, the form in which the methods take their argument. The results are maps and
 * lists read by key, and the tests compare texts, shares and colours one by one. A slot ending in
 * _data fills the table for the slot of the same name, which then runs once for each row. The
 * tests share no state.
 */
#include "AdminOpsSection.h"
#include "AppTab.h"
#include "DashboardFigures.h"
#include "JsonFixture.h"

#include <QtTest>

namespace {

// Goes through the real fromJson, so each row covers the parsing as well as the figures. The
// leading :: picks the global json helper, because a plain json would name the parameter here.
QVariant subscription(const QByteArray &json)
{
    return QVariant::fromValue(SubscriptionStatus::fromJson(::json(json)));
}

// The reply may hold the counts at its top level or nested under "counts"; the rows of
// statusShares_data use both forms.
QVariant counts(const QByteArray &json) { return QVariant::fromValue(CardStatusCounts::fromJson(::json(json))); }

} // namespace

/// What the dashboard's cards show: the plan scale, the shares and percentages, the texts and the two grids.
class TestDashboardFigures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // progress is days_left over the length of the plan, held between 0 and 1: 45 of 90 days gives
    // 0.5 for a quarterly plan, 3 of 30 gives 0.1 for a monthly one.
    void subscriptionCard_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<double>("progress");

        // clang-format off
        QTest::newRow("quarterly, half left") << QByteArray(R"({"plan": "quarterly", "days_left": 45, "active": true})")
                                              << "季卡订阅" << "45" << "有效" << 0.5;
        // 400 / 365 would be about 1.096, so the progress stops at 1.0 while the text keeps the
        // full 400.
        QTest::newRow("yearly, more than a year") << QByteArray(R"({"plan": "yearly", "days_left": 400, "active": true})")
                                                  << "年卡订阅" << "400" << "有效" << 1.0;
        QTest::newRow("monthly") << QByteArray(R"({"plan": "monthly", "days_left": 3, "active": true})")
                                 << "月卡订阅" << "3" << "有效" << 0.1;
        // A plan name without a title of its own is shown as it stands and measured against 30
        // days: 15 / 30 = 0.5. With no "active" in the reply the pill reads expired.
        QTest::newRow("custom plan on a 30-day scale") << QByteArray(R"({"plan": "custom", "days_left": 15})")
                                                       << "custom" << "15" << "已到期" << 0.5;
        // An empty plan gets a general title and the same 30-day scale: 6 / 30 = 0.2.
        QTest::newRow("no plan") << QByteArray(R"({"plan": "", "days_left": 6})") << "订阅状态" << "6" << "已到期" << 0.2;
        // -3 / 30 would be -0.1, so the progress stops at 0 while the text keeps its sign. The
        // pill follows "active", not the day count.
        QTest::newRow("expired, negative days") << QByteArray(R"({"plan": "monthly", "days_left": -3, "active": true})")
                                                << "月卡订阅" << "-3" << "有效" << 0.0;
        // The trial changes the title but not the scale, which stays the 365 days of the yearly
        // plan. It does not make the pill valid either: "active" is missing here.
        QTest::newRow("trial whatever the plan") << QByteArray(R"({"plan": "yearly", "on_trial": true, "days_left": 7})")
                                                 << "试用中" << "7" << "已到期" << 7.0 / 365;
        // Sent as a string, the largest signed 64-bit value keeps the digits that a double would
        // round away. The text must show them unchanged, while the progress is capped as usual.
        QTest::newRow("64-bit days") << QByteArray(R"({"plan": "yearly", "days_left": "9223372036854775807"})")
                                     << "年卡订阅" << "9223372036854775807" << "已到期" << 1.0;
        // clang-format on
    }

    void subscriptionCard()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, title);
        QFETCH(QString, days);
        QFETCH(QString, pill);
        QFETCH(double, progress);
        const QVariantMap card = DashboardFigures().subscriptionCard(subscription(reply));
        QCOMPARE(card.value("title").toString(), title);
        QCOMPARE(card.value("days").toString(), days);
        QCOMPARE(card.value("pillText").toString(), pill);
        // The colour is derived from the expected pill text, so the table needs no column for it.
        QCOMPARE(card.value("pillColor").toString(), pill == QStringLiteral("有效") ? "positive" : "negative");
        // QCOMPARE allows doubles a tiny relative difference, so 7.0 / 365 need not match to the
        // last bit; an expected 0.0 is met only by an exact zero.
        QCOMPARE(card.value("progress").toDouble(), progress);
    }

    // The state before a reply has arrived: unknown() gives dashes and an expired pill, and
    // default counts give a dash for each percentage, as a zero total does in statusShares_data.
    void beforeTheFirstLoad()
    {
        const DashboardFigures figures;
        const QVariantMap card = figures.subscriptionCard(QVariant::fromValue(SubscriptionStatus::unknown()));
        QCOMPARE(card.value("title").toString(), QStringLiteral("-"));
        QCOMPARE(card.value("days").toString(), QStringLiteral("0"));
        QCOMPARE(card.value("pillText").toString(), QStringLiteral("已到期"));
        QCOMPARE(card.value("expiry").toString(), QStringLiteral("—"));
        for (const QVariant &row : figures.statusRows(QVariant::fromValue(CardStatusCounts())))
            QCOMPARE(row.toMap().value("percent").toString(), QStringLiteral("—"));
        QCOMPARE(figures.feedbackText(0), QString());
    }

    void expiry_data()
    {
        QTest::addColumn<QString>("expiresAt");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("empty") << "" << "—";
        // The literal text None counts as no expiry, just like an empty string. Text that cannot
        // be read as a date passes through unchanged, as the next row shows.
        QTest::newRow("none") << "None" << "—";
        QTest::newRow("not a date") << "长期有效" << "长期有效";
        // clang-format on
    }

    void expiry()
    {
        QFETCH(QString, expiresAt);
        QFETCH(QString, shown);
        // Setting the field on a default struct skips the parsing, so the outcome hangs on
        // expiresAt alone.
        SubscriptionStatus s;
        s.expiresAt = expiresAt;
        QCOMPARE(DashboardFigures().subscriptionCard(QVariant::fromValue(s)).value("expiry").toString(), shown);
    }

    // Both lists run in the order unused, used, expired, banned. With a total of 0 there is
    // nothing to divide by, so the texts become dashes and the shares 0 whatever the counts are.
    void statusShares_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("percents");
        QTest::addColumn<QList<double>>("shares");

        // clang-format off
        QTest::newRow("no total") << QByteArray(R"({"unused": 5, "used": 1, "all": 0})")
                                  << QStringList{"—", "—", "—", "—"} << QList<double>{0, 0, 0, 0};
        // 1 / 1000 gives 0.1% and 125 / 1000 gives 12.5%. Statuses left out of the reply count as
        // 0 and read 0.0% rather than a dash, because there is a total.
        QTest::newRow("one in a thousand") << QByteArray(R"({"unused": 1, "used": 125, "all": 1000})")
                                           << QStringList{"0.1%", "12.5%", "0.0%", "0.0%"}
                                           << QList<double>{0.001, 0.125, 0, 0};
        // 1 / 20000 is 0.005%, which one decimal would round to 0.0%. The text <0.1% keeps such a
        // status apart from one with no cards, and the share stays the exact fraction.
        QTest::newRow("a sliver") << QByteArray(R"({"counts": {"unused": 1, "all": 20000}})")
                                  << QStringList{"<0.1%", "0.0%", "0.0%", "0.0%"} << QList<double>{0.00005, 0, 0, 0};
        // The total is the back end's, not the sum of the four.
        QTest::newRow("sum beyond the total") << QByteArray(R"({"unused": 3, "used": 3, "expired": 2, "banned": 0, "all": 4})")
                                              << QStringList{"75.0%", "75.0%", "50.0%", "0.0%"}
                                              << QList<double>{0.75, 0.75, 0.5, 0};
        // 5 / 4 = 1.25. Neither the text nor the share is capped, unlike the subscription's
        // progress, so whoever reads share must expect values above 1.
        QTest::newRow("one status above the total") << QByteArray(R"({"banned": 5, "all": 4})")
                                                     << QStringList{"0.0%", "0.0%", "0.0%", "125.0%"}
                                                     << QList<double>{0, 0, 0, 1.25};
        // clang-format on
    }

    void statusShares()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, percents);
        QFETCH(QList<double>, shares);
        const QVariantList rows = DashboardFigures().statusRows(counts(reply));
        // Has to come before the loop: a failed QCOMPARE leaves the test, so rows[i] is not read
        // past the end of a shorter list.
        QCOMPARE(rows.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(rows[i].toMap().value("percent").toString(), percents[i]);
            QCOMPARE(rows[i].toMap().value("share").toDouble(), shares[i]);
        }
    }

    // The four counts differ, so two swapped statuses would show up in the joined text, and one
    // comparison covers labels, colours, counts and order.
    void statusRowsInOrder()
    {
        const QVariantList rows = DashboardFigures().statusRows(
            counts(R"({"unused": 7, "used": 8, "expired": 9, "banned": 10, "all": 34})"));
        QStringList line;
        for (const QVariant &row : rows) {
            const QVariantMap r = row.toMap();
            line << r.value("label").toString() + "/" + r.value("color").toString() + "/" + r.value("count").toString();
        }
        QCOMPARE(line, (QStringList{"未使用/positive/7", "已使用/info/8", "已过期/caution/9", "已封禁/negative/10"}));
    }

    // 9007199254740993 is 2^53 + 1, which a double would turn into ...992, so the figure must
    // travel as a 64-bit integer or as text. A negative count is passed on as it is, and the
    // caption joins total_cards and total_software.
    void statTexts()
    {
        const QVariantMap texts = DashboardFigures().statTexts(QVariant::fromValue(DashboardStats::fromJson(json(
            R"({"total_cards": 1200, "active_cards": -2, "online_cards": 3, "total_software": 4, "total_users": 5,
                "today_access": "9007199254740993"})"))));
        QCOMPARE(texts.value("todayAccess").toString(),
                 QStringLiteral("9007199254740993")); // digit for digit, no grouping
        QCOMPARE(texts.value("caption").toString(), QStringLiteral("累计卡密 1200 张 · 实例 4 个"));
        QCOMPARE(texts.value("activeCards").toString(), QStringLiteral("-2"));
        QCOMPARE(texts.value("onlineCards").toString(), QStringLiteral("3"));
        QCOMPARE(texts.value("totalUsers").toString(), QStringLiteral("5"));
        QCOMPARE(texts.value("totalSoftware").toString(), QStringLiteral("4"));
    }

    // The galleries hand in plain maps; they read as the back end's reply would.
    void readsMapsLikeReplies()
    {
        const DashboardFigures figures;
        // The map uses the key names of the reply, such as days_left, and 45 days give the same
        // 0.5 as the parsed quarterly row.
        const QVariantMap card = figures.subscriptionCard(QVariantMap{{"plan", "quarterly"}, {"days_left", 45}});
        QCOMPARE(card.value("title").toString(), QStringLiteral("季卡订阅"));
        QCOMPARE(card.value("progress").toDouble(), 0.5);
        // An invalid QVariant reads like SubscriptionStatus::unknown() and gets the dash as its
        // title.
        QCOMPARE(figures.subscriptionCard(QVariant()).value("title").toString(), QStringLiteral("-"));
        // Index 1 is the used status: 1 of 2 gives 50.0%, here with the counts nested one level
        // down.
        QCOMPARE(figures.statusRows(QVariantMap{{"counts", QVariantMap{{"used", 1}, {"all", 2}}}})[1]
                     .toMap()
                     .value("percent")
                     .toString(),
                 QStringLiteral("50.0%"));
    }

    // Empty text stands for nothing to report, for a negative count as for 0; from 1 upwards the
    // count is put into the sentence.
    void feedbackText()
    {
        const DashboardFigures figures;
        QCOMPARE(figures.feedbackText(0), QString());
        QCOMPARE(figures.feedbackText(-1), QString());
        QCOMPARE(figures.feedbackText(1), QStringLiteral("有 1 条未读反馈待处理"));
        QCOMPARE(figures.feedbackText(5), QStringLiteral("有 5 条未读反馈待处理"));
    }

    // The section an action opens, by the name of its value; "?" when the center knows no such section.
    static QString sectionName(const QVariant &raw)
    {
        // Although this helper stands among the private slots, Qt Test does not run it as a test:
        // that takes a slot without parameters that returns void.
        const std::optional<AdminOpsSection::Value> section = AdminOpsSection::fromRaw(raw.toString());
        return section ? QString::fromLatin1(QMetaEnum::fromType<AdminOpsSection::Value>().valueToKey(*section))
                       : QStringLiteral("?");
    }

    void actionGrids()
    {
        QStringList quick;
        for (const QVariant &v : DashboardFigures::quickActions()) {
            const QVariantMap a = v.toMap();
            const QString kind = a.value("kind").toString();
            // What follows the > depends on the action's kind: tab turns the stored number into
            // the tab's raw name, ops looks up a section, and another kind stands for itself.
            quick << a.value("title").toString() + ">"
                         + (kind == "tab"   ? AppTab::rawValue(AppTab::Value(a.value("tab").toInt()))
                            : kind == "ops" ? "ops:" + sectionName(a.value("opsTab"))
                                            : kind);
        }
        // Two actions share the cards tab, so only the title tells them apart; the view test finds
        // its buttons by that title too.
        QCOMPARE(quick, (QStringList{"生成卡密>cards", "卡密管理>cards", "实例维护>instances", "发布公告>announcements",
                                     "子账号管理>ops:SubAccounts", "验证日志排障>ops:VerifyLogs", "安全中心>security",
                                     "续费充值>billing"}));
        // These actions are read by their opsTab alone, without looking at a kind.
        QStringList super;
        for (const QVariant &v : DashboardFigures::superadminActions())
            super << v.toMap().value("title").toString() + ">" + sectionName(v.toMap().value("opsTab"));
        QCOMPARE(super, (QStringList{"订阅订单对账>Orders", "租户管理>Tenants", "兑换码管理>Redemption",
                                     "系统监控>Monitor", "全局设备黑名单>DeviceBlacklist"}));
    }
};

// Supplies main() with an application object. The .moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDashboardFigures)
#include "tst_dashboard_figures.moc"
