/*
 * Runs AdminOpsController alone, without its screen, against the fixture's canned replies. A test
 * sets the reply to the role request kMe, and often a delay, before opened() builds the
 * controller, because start() sends that request at once. The test can then look at the controller
 * while the check is in flight and again after it ends. The opening section and the superadmin
 * flag the controller is given decide what shows first. A confirmed role may raise the account and
 * bring back the section first asked for, while other replies leave the flag as it was.
 */
#include "AdminOpsController.h"
#include "AdminOpsFixture.h"
#include "StartedRequests.h"

#include <QtTest>

namespace {
QStringList chipLabels(const AdminOpsController &c)
{
    QStringList labels;
    for (const QVariant &v : c.chips())
        labels << v.toMap().value(QStringLiteral("label")).toString();
    return labels;
}
} // namespace

/// The operations center's own rules: the first section, the role check that can only raise the account,
/// the header's texts and reload counter.
class TestAdminOpsCenter : public AdminOpsTest
{
    Q_OBJECT

    std::unique_ptr<AdminOpsController> opened(const QString &tab, bool superadmin)
    {
        // The section and the flag have to be set before start(), which chooses the first section
        // from them and starts the role check.
        auto c = std::make_unique<AdminOpsController>();
        c->setInitialSection(tab);
        c->setInitialSuperadmin(superadmin);
        c->start();
        return c;
    }

private Q_SLOTS:
    void roleCheckRaisesToSuperadmin()
    {
        f->json(kMe, R"({"role":"superadmin","username":"admin"})");
        // Holds the answer back for 150 ms, so that the checks below see the controller before its
        // role is known.
        f->replies[kMe].delayMs = 150;
        auto c = opened(QStringLiteral("orders"), false);
        // The orders need a superadmin, so an account not yet confirmed gets the sub-accounts. The
        // request for "orders" is remembered and honoured at the end of the check.
        QCOMPARE(AdminOpsSection::rawValue(c->activeSection()), QStringLiteral("subAccounts"));
        QCOMPARE(c->title(), QStringLiteral("子账号"));
        QCOMPARE(c->subtitle(), QStringLiteral("主账号管理与排障中心"));
        QCOMPARE(chipLabels(*c), (QStringList{"子账号", "验证日志"}));
        QVERIFY(c->roleCheckRunning());
        QTRY_VERIFY(!c->roleCheckRunning());
        QVERIFY(c->isSuperadmin());
        QCOMPARE(AdminOpsSection::rawValue(c->activeSection()), QStringLiteral("orders"));
        QCOMPARE(c->activeSection(), AdminOpsSection::Orders);
        QCOMPARE(c->subtitle(), QStringLiteral("超级管理员运维与配置中心"));
        QCOMPARE(chipLabels(*c),
                 (QStringList{"子账号", "验证日志", "订阅订单", "租户管理", "兑换码", "系统监控", "设备黑名单"}));
        QCOMPARE(f->sent(kMe).size(), 1);
        QCOMPARE(f->sent(kMe).first().query(), QByteArray());
        QVERIFY(f->toasts.isEmpty());
    }

    void confirmedRoleWinsOverATapMeanwhile()
    {
        f->json(kMe, R"({"role":"superadmin"})");
        f->replies[kMe].delayMs = 150;
        auto c = opened(QStringLiteral("tenants"), false);
        // The tap moves the account to a section it may see, yet the confirmed role still opens
        // "tenants", the section asked for at the start.
        c->selectSection(QStringLiteral("verifyLogs"));
        QCOMPARE(AdminOpsSection::rawValue(c->activeSection()), QStringLiteral("verifyLogs"));
        QTRY_COMPARE(AdminOpsSection::rawValue(c->activeSection()), QStringLiteral("tenants"));
    }

    void flagNeverFalls_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("toast");
        // clang-format off
        QTest::newRow("vendor") << QByteArray("200") << QByteArray(R"({"role":"vendor"})") << QString();
        // The role is compared with its case: "Superadmin" does not raise an account, and like an
        // absent role it is accepted without a toast.
        QTest::newRow("Superadmin") << QByteArray("200") << QByteArray(R"({"role":"Superadmin"})") << QString();
        QTest::newRow("no role") << QByteArray("200") << QByteArray("{}") << QString();
        QTest::newRow("page") << QByteArray("200") << QByteArray("<html>登录</html>")
                              << QStringLiteral("E:数据解析失败：响应非 JSON 对象");
        QTest::newRow("server error") << QByteArray("500") << QByteArray(R"({"msg":"内部错误"})") << QStringLiteral("E:内部错误");
        // clang-format on
    }

    void flagNeverFalls()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, toast);
        f->json(kMe, body, status.toInt());
        for (bool flag : {true, false}) {
            // Both passes share one fixture, so the first pass's toast would otherwise be counted
            // in the second.
            f->toasts.clear();
            auto c = opened(QStringLiteral("monitor"), flag);
            QTRY_VERIFY(!c->roleCheckRunning());
            QCOMPARE(c->isSuperadmin(), flag);
            QCOMPARE(AdminOpsSection::rawValue(c->activeSection()),
                     flag ? QStringLiteral("monitor") : QStringLiteral("subAccounts"));
            QCOMPARE(c->chips().size(), flag ? 7 : 2);
            // Joined, no toast gives the empty string, and a second toast would show up as a
            // mismatch.
            QCOMPARE(f->toasts.join(u'|'), toast);
        }
    }

    void unknownTabOpensSubAccounts()
    {
        f->json(kMe, R"({"role":"superadmin"})");
        auto c = opened(QStringLiteral("Orders"), true);
        // "Orders" is not the raw value "orders", so even a superadmin lands on the sub-accounts,
        // both before and after the check.
        QCOMPARE(AdminOpsSection::rawValue(c->activeSection()), QStringLiteral("subAccounts"));
        QTRY_VERIFY(!c->roleCheckRunning());
        QCOMPARE(AdminOpsSection::rawValue(c->activeSection()), QStringLiteral("subAccounts"));
    }

    void reloadAndSwitch()
    {
        f->json(kMe, R"({"role":"vendor"})");
        auto c = opened(QStringLiteral("verifyLogs"), false);
        QCOMPARE(AdminOpsSection::rawValue(c->activeSection()), QStringLiteral("verifyLogs"));
        QSignalSpy ticks(c.get(), &AdminOpsController::reloadTickChanged);
        c->reload();
        c->reload();
        QCOMPARE(c->reloadTick(), 2);
        QCOMPARE(ticks.size(), 2);
        // The switch shows what it is told, whatever the strip offers.
        c->selectSection(QStringLiteral("monitor"));
        QCOMPARE(c->title(), QStringLiteral("系统监控"));
        // An unknown raw value leaves the section as it is instead of falling back to the first
        // one.
        c->selectSection(QStringLiteral("nothing"));
        QCOMPARE(c->title(), QStringLiteral("系统监控"));
    }

    void closedDuringTheCheck()
    {
        f->json(kMe, R"({"msg":"迟到的失败"})", 500);
        f->replies[kMe].delayMs = 300;
        // Made before the controller, so that the role check is among the requests it waits for.
        const StartedRequests requests(f->client.get());
        auto c = opened(QStringLiteral("orders"), false);
        // The request has reached the server and its answer is 300 ms away, so the controller is
        // destroyed in the middle of the check.
        QVERIFY(f->server->waitForRequests(1));
        c.reset();
        QVERIFY(requests.waitAllEnded()); // the check has ended, whether cancelled or answered
        QVERIFY(f->toasts.isEmpty());
    }
};

QTEST_MAIN(TestAdminOpsCenter)
#include "tst_adminops_center.moc"
