#include "AdminOpsFixture.h"
#include "DeviceBlacklistSectionModel.h"
#include "RedemptionCodesSectionModel.h"
#include "ShownRows.h"
#include "SubAccountsSectionModel.h"
#include "SubscriptionOrdersSectionModel.h"
#include "TenantsManageSectionModel.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Starter = std::function<std::unique_ptr<OpsSection>(AdminOpsFixture &)>;
using Action = std::function<void(OpsSection &)>;

template<typename Section> Starter starter()
{
    return [](AdminOpsFixture &f) -> std::unique_ptr<OpsSection> { return f.started<Section>(); };
}

/// A call of one of the section's invokables, as its screen makes it.
Action call(const char *method)
{
    return [method](OpsSection &s) { QVERIFY(QMetaObject::invokeMethod(&s, method)); };
}
Action call(const char *method, int row)
{
    return [method, row](OpsSection &s) { QVERIFY(QMetaObject::invokeMethod(&s, method, Q_ARG(int, row))); };
}
Action call(const char *method, int row, int value)
{
    return [method, row, value](OpsSection &s) {
        QVERIFY(QMetaObject::invokeMethod(&s, method, Q_ARG(int, row), Q_ARG(int, value)));
    };
}
Action set(const char *property, const QVariant &value)
{
    return [property, value](OpsSection &s) { QVERIFY(s.setProperty(property, value)); };
}
Action steps(const QList<Action> &actions)
{
    return [actions](OpsSection &s) {
        for (const Action &a : actions)
            a(s);
    };
}
/// The confirmation's confirm button.
Action confirm()
{
    return [](OpsSection &s) { s.confirmation()->confirm(); };
}
/// The center's reload button.
Action centerReload()
{
    return [](OpsSection &s) { s.setReloadTick(s.reloadTick() + 1); };
}

const QByteArray kOrderRows = R"({"total":41,"items":[
    {"id":7,"status":"pending","status_label":"待支付","order_no_display":"NO7"},
    {"id":8,"status":"paid","status_label":"已支付","order_no_display":"NO8"}]})";

/// A change of the section's state that its rows show (a selection, a chosen chip, an open panel, a write in
/// flight), then a reload that brings the same rows back.
struct StateCase {
    Starter start;
    const char *list;    ///< the section's property that holds the rows
    QByteArray listRead; ///< the read that loads them
    QByteArray role;
    Action move;
    QVariant moved;    ///< what the first row shows once the state moved
    QByteArray write;  ///< a write the move sends, answered late so that it is seen in flight
    Action reload;     ///< none: the write's own reload
    QString toast;     ///< shown when the write ends
    QVariant reloaded; ///< what the first row shows after the reload
};

} // namespace

Q_DECLARE_METATYPE(StateCase)

/// Every list of the operations center whose rows show the section's state as well as their own data: after the
/// state moves, and after a reload that returns the same rows, the view shows what the model reads.
class TestAdminOpsRows : public AdminOpsTest
{
    Q_OBJECT

private Q_SLOTS:
    void rowsShowTheSectionsState_data()
    {
        QTest::addColumn<StateCase>("c");
        const Starter orders = starter<SubscriptionOrdersSectionModel>();
        const Starter subs = starter<SubAccountsSectionModel>();
        const Starter tenants = starter<TenantsManageSectionModel>();
        const Starter codes = starter<RedemptionCodesSectionModel>();
        const Starter blacklist = starter<DeviceBlacklistSectionModel>();
        const Action select = call("toggleSelected", 0);
        const Action openPanel = call("toggleSettings", 0);
        const QString ok = QStringLiteral("S:ok");
        // clang-format off
        QTest::newRow("order selection, center reload") << StateCase{orders, "orders", kOrders, "selected", select, true, {}, centerReload(), {}, false};
        QTest::newRow("order selection, 对账") << StateCase{orders, "orders", kOrders, "selected", select, true, {}, call("reconcile"), ok, false};
        QTest::newRow("order selection, next page") << StateCase{orders, "orders", kOrders, "selected", select, true, {}, set("page", 2), {}, false};
        QTest::newRow("order selection, 查询") << StateCase{orders, "orders", kOrders, "selected", select, true, {}, call("search"), {}, false};
        QTest::newRow("order selection, 关单") << StateCase{orders, "orders", kOrders, "selected", select, true, {}, steps({call("askMarkExpired"), confirm()}), ok, false};
        QTest::newRow("instance chip, refilled by a reload") << StateCase{subs, "instances", kSoftware, "selected", call("toggleInstance", 0), false, {}, centerReload(), {}, true};
        QTest::newRow("sub-account switching") << StateCase{subs, "items", kSubs, "switching", call("toggleActive", 0), true, "PUT /api/desktop/sub-accounts/12", {}, "S:状态已更新", false};
        QTest::newRow("sub-account deleting") << StateCase{subs, "items", kSubs, "deleting", steps({call("askDelete", 0), confirm()}), true, "DELETE /api/desktop/sub-accounts/12", {}, "S:子账号已删除", false};
        QTest::newRow("tenant panel, kept by a reload") << StateCase{tenants, "tenants", kUsers, "editing", openPanel, true, {}, centerReload(), {}, true};
        QTest::newRow("tenant adjusting") << StateCase{tenants, "tenants", kUsers, "adjusting", call("adjustBy", 0, 30), true, "POST /api/desktop/users/1/adjust-sub-days", {}, "S:订阅时长已调整", false};
        QTest::newRow("tenant banning") << StateCase{tenants, "tenants", kUsers, "banning", call("toggleBan", 0), true, "PATCH /api/desktop/users/1", {}, "S:已封禁租户", false};
        QTest::newRow("tenant saving quotas") << StateCase{tenants, "tenants", kUsers, "savingQuotas", steps({openPanel, call("saveQuotas", 0)}), true, "PATCH /api/desktop/users/1", {}, "S:配额已保存", false};
        QTest::newRow("tenant resetting") << StateCase{tenants, "tenants", kUsers, "resetting", steps({openPanel, set("newPwInput", "n3w-passw0rd"), call("askReset", 0), confirm()}), true, "POST /api/desktop/users/1/reset-password", centerReload(), "S:密码已重置并强制下线", false};
        QTest::newRow("code deleting") << StateCase{codes, "codes", kCodes, "deleting", call("remove", 0), true, "DELETE /api/desktop/redemption/41", {}, "S:已删除兑换码", false};
        QTest::newRow("blacklist removing") << StateCase{blacklist, "items", kBlacklist, "removing", call("remove", 0), true, "DELETE /api/desktop/device-blacklist/5", {}, "S:已解除封禁", false};
        // clang-format on
    }

    void rowsShowTheSectionsState()
    {
        QFETCH(StateCase, c);
        f->json(kOrders, kOrderRows);
        f->json(kSubs, R"([{"id":12,"username":"ops-li","is_active":true},{"id":13,"username":"ops-wu"}])");
        f->json(kSoftware, R"([{"id":7,"name":"剪辑大师"},{"id":9,"name":"记账本 Pro"}])");
        f->json(kUsers, R"([{"id":1,"username":"gamer","is_active":true},{"id":2,"username":"studio"}])");
        f->json(kCodes, R"({"items":[{"id":41,"code":"RDM-0001","status":"unused"}]})");
        f->json(kBlacklist, R"([{"id":5,"device_fp":"fp-0005","reason":"撞库"}])");
        if (!c.write.isEmpty()) {
            f->json(c.write, c.write.startsWith("DELETE") ? QByteArray() : QByteArray(R"({"msg":"ok"})"));
            f->replies[c.write].delayMs = 300;
        }
        std::unique_ptr<OpsSection> s = c.start(*f);
        QTRY_VERIFY(!s->isLoading());
        auto *rows = s->property(c.list).value<RowListModel *>();
        QVERIFY(rows && rows->count() > 0);
        ShownRows shown(rows);

        c.move(*s);
        QCOMPARE(shown.shown(0, c.role), c.moved);
        QCOMPARE(shown.stale(), QStringList());

        const qsizetype loads = f->sent(c.listRead).size();
        if (c.reload)
            c.reload(*s);
        QTRY_VERIFY(f->sent(c.listRead).size() > loads && !s->isLoading()
                    && (c.toast.isEmpty() || f->toasts.contains(c.toast)));
        if (!c.write.isEmpty())
            QCOMPARE(f->sent(c.write).size(), 1);
        QCOMPARE(rows->value(0, c.role), c.reloaded);
        QCOMPARE(shown.shown(0, c.role), c.reloaded);
        QCOMPARE(shown.stale(), QStringList());
    }
};

QTEST_MAIN(TestAdminOpsRows)
#include "tst_adminops_rows.moc"
