/*
 * Drives the order, tenant, redemption-code, monitor and blacklist sections through their public
 * methods and compares what they send, show and copy. A test scripts its replies, starts a model,
 * waits for the first load and then acts on rows by index, so the order of the scripted rows
 * decides which record a call hits. After a write, the list is usually read again, and tests wait
 * for that read before relying on rows or request counts. Toasts, copies and requests accumulate
 * in the fixture throughout a test. The redemptionBodies() test differs: it builds request bodies
 * from input fields without any back end.
 */
#include "AdminOpsFixture.h"
#include "PressArbiter.h"
#include "DeviceBlacklistSectionModel.h"
#include "RedemptionCodesSectionModel.h"
#include "RequestWatch.h"
#include "SubscriptionOrdersSectionModel.h"
#include "SystemMonitorSectionModel.h"
#include "TenantsManageSectionModel.h"
#include "WriteWindow.h"

#include <QtTest>

namespace {

// The gaps are deliberate. The pending count is a string, the month has no amount and the year is
// an array instead of an object. Among the rows, the first has an integer id, the second none and
// the third the text "x", so one order out of three can be named in a command.
const QByteArray kOrdersReply = R"({"total":41,
  "summary":{"scope_label":"本月实收","amounts_yuan":{"paid":"396.00"},"counts":{"all":41,"paid":30,"pending":"8","expired":3},
             "benchmarks":{"today":{"count":2,"amount_yuan":"198.00"},"month":{"count":30},"year":[]}},
  "items":[{"id":7,"status":"paid","status_label":"已支付","order_no_display":"NO7","out_trade_no":"T7","amount_display":"¥99.00",
            "plan_label":"月卡","provider_label":"支付宝","owner_username":"vendor","paid_at":"","created_at":""},
           {"status":"pending","owner_id":31,"plan_label":"季卡","provider_label":"微信"},
           {"id":"x","status":"expired"}]})";

// The defaults describe an active tenant with a valid subscription. Entries in "more" win over
// them, because insert() replaces the value of a key that already exists; a key can be left out
// only by removing it from the result.
QJsonObject tenant(int id, const QString &name, const QJsonObject &more = {})
{
    QJsonObject o{{"id", id}, {"username", name}, {"is_active", true}, {"sub_active", true}};
    for (auto it = more.begin(); it != more.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The list goes out as a bare top-level array, without an "items" object around it.
QByteArray listOf(const QList<QJsonObject> &objects)
{
    QJsonArray array;
    for (const QJsonObject &o : objects)
        array.append(o);
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}
} // namespace

/// The five super-administrator sections against a scripted back end.
class TestAdminOpsSuperadmin : public AdminOpsTest
{
    Q_OBJECT

private Q_SLOTS:
    void ordersSummaryRowsAndQuery()
    {
        f->json(kOrders, kOrdersReply);
        auto s = f->started<SubscriptionOrdersSectionModel>();
        // Four dashes in a row are three empty fields between the two counters and the closing
        // page number.
        QCOMPARE(s->reloadKey(), QStringLiteral("0-0----1"));
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(AdminOpsFixture::query(f->sent(kOrders).first()),
                 (QMap<QString, QString>{{"page", "1"}, {"page_size", "40"}}));
        QCOMPARE(s->scopeLabel(), QStringLiteral("本月实收"));
        QCOMPARE(s->paidAmount(), QStringLiteral("396.00"));
        QCOMPARE(s->summaryPill(), QStringLiteral("已付 30 · 待付 8"));
        // The chip repeats the pending count of the summary, which the reply gives as the string
        // "8".
        QCOMPARE(s->statusChips().at(2).toMap().value("label").toString(), QStringLiteral("待付 8"));
        const QVariantList benches = s->benchmarks();
        QCOMPARE(benches.at(0).toMap().value("caption").toString(), QStringLiteral("今日 · 2笔"));
        // The month entry has a count but no amount, so the amount falls back to ¥0.00. The year,
        // being an array, yields no figures at all and reads 0笔.
        QCOMPARE(benches.at(1).toMap().value("amount").toString(), QStringLiteral("¥0.00"));
        QCOMPARE(benches.at(2).toMap().value("caption").toString(), QStringLiteral("今年 · 0笔"));
        RowListModel *rows = s->orders();
        // Both time fields are empty strings here, which gives the same dash as in the next row,
        // where they are missing.
        QCOMPARE(rows->value(0, "meta").toString(), QStringLiteral("vendor · 月卡 · 支付宝 · —"));
        // Without a user name the owner's id takes its place, written as #31.
        QCOMPARE(rows->value(1, "meta").toString(), QStringLiteral("#31 · 季卡 · 微信 · —"));
        QCOMPARE(rows->value(0, "statusKind").toString(), QStringLiteral("paid"));
        // An expired order gets no kind of its own; the empty string is the expected value.
        QCOMPARE(rows->value(2, "statusKind").toString(), QString());

        s->copyTradeNo(0);
        // What is copied is out_trade_no, "T7", and not the displayed order number "NO7".
        QCOMPARE(f->copied, QStringList{"T7"});
        QCOMPARE(f->toasts, QStringList{"S:已复制订单号"});

        // No summary at all: the fallbacks.
        f->json(kOrders, R"({"items":"none"})");
        s->search();
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(s->scopeLabel(), QStringLiteral("当前筛选实收"));
        QCOMPARE(s->paidAmount(), QStringLiteral("0.00"));
        QCOMPARE(s->summaryPill(), QStringLiteral("已付 0 · 待付 0"));
        QCOMPARE(s->orders()->count(), 0);
        QCOMPARE(s->total(), 0);
    }

    void ordersBenchmarksAndFilters()
    {
        f->json(kOrders, kOrdersReply);
        auto s = f->started<SubscriptionOrdersSectionModel>();
        QTRY_VERIFY(!s->isLoading());
        // Leaving page 1 first lets the next request show that a benchmark tap also goes back to
        // the first page.
        s->setPage(2);
        QTRY_COMPARE(f->sent(kOrders).size(), 2);
        // One tap changes the period, the status and the page, yet it must end in a single request
        // carrying the final values.
        s->tapBenchmark(QStringLiteral("month"));
        QTRY_COMPARE(f->sent(kOrders).size(), 3);
        QCOMPARE(
            AdminOpsFixture::query(f->sent(kOrders).last()),
            (QMap<QString, QString>{{"page", "1"}, {"page_size", "40"}, {"date_range", "month"}, {"status", "paid"}}));
        // The period counts as a hidden filter, but the status "paid" set by the same tap does
        // not, so the label says 1 and not 2.
        QCOMPARE(s->filterChipLabel(), QStringLiteral("筛选·1"));
        QVERIFY(s->filterChipActive());
        QVERIFY(s->benchmarks().at(1).toMap().value("active").toBool());
        // Tapping the active benchmark again undoes both halves of it, the period and the status.
        s->tapBenchmark(QStringLiteral("month"));
        QTRY_COMPARE(f->sent(kOrders).size(), 4);
        QCOMPARE(AdminOpsFixture::query(f->sent(kOrders).last()),
                 (QMap<QString, QString>{{"page", "1"}, {"page_size", "40"}}));

        // With another status the chip is inactive; a tap sets "paid" and keeps the period.
        s->setDateRange(QStringLiteral("month"));
        s->setStatusFilter(QStringLiteral("pending"));
        QVERIFY(!s->benchmarks().at(1).toMap().value("active").toBool());
        s->tapBenchmark(QStringLiteral("month"));
        QCOMPARE(s->statusFilter(), QStringLiteral("paid"));
        QCOMPARE(s->dateRange(), QStringLiteral("month"));

        // The panel toggles without loading; its label counts the hidden filters.
        QTRY_VERIFY(!s->isLoading());
        // Taken once loading is over, so the difference below belongs to the provider filter
        // alone: one more request, and none for the two panel toggles.
        const int before = f->sent(kOrders).size();
        s->setProviderFilter(QStringLiteral("xunhupay"));
        s->toggleMoreFilters();
        s->toggleMoreFilters();
        // The month and the provider are counted, which makes 2; the status "paid" is again left
        // out.
        QCOMPARE(s->filterChipLabel(), QStringLiteral("筛选·2"));
        QTRY_COMPARE(f->sent(kOrders).size(), before + 1);
        QCOMPARE(AdminOpsFixture::query(f->sent(kOrders).last()).value("provider"), QStringLiteral("xunhupay"));
    }

    void ordersResetAlwaysReloads()
    {
        f->json(kOrders, kOrdersReply);
        auto s = f->started<SubscriptionOrdersSectionModel>();
        QTRY_VERIFY(!s->isLoading());
        // Reset is offered as soon as there is something to undo, and typed text is enough for
        // that even before it has been searched for.
        QVERIFY(!s->showReset());
        s->setSearchText(QStringLiteral("  vendor"));
        QVERIFY(s->showReset());
        s->search();
        QTRY_COMPARE(f->sent(kOrders).size(), 2);
        QCOMPARE(AdminOpsFixture::query(f->sent(kOrders).last()).value("q"), QStringLiteral("  vendor"));
        QTRY_VERIFY(!s->isLoading());
        // Only the search text is set and the page is 1: the results of that search must still go.
        s->reset();
        QTRY_COMPARE(f->sent(kOrders).size(), 3);
        // The parameter must be gone altogether, since an empty "q" would also make contains()
        // true.
        QVERIFY(!AdminOpsFixture::query(f->sent(kOrders).last()).contains("q"));
        QCOMPARE(s->searchText(), QString());
        QVERIFY(!s->showReset());
    }

    void ordersSelectionAndCommands()
    {
        f->json(kOrders, kOrdersReply);
        auto s = f->started<SubscriptionOrdersSectionModel>();
        QTRY_VERIFY(!s->isLoading());
        // Orders without an integer id cannot be selected: no command names a made-up id 0.
        s->toggleSelected(1);
        QCOMPARE(s->selectionCount(), 0);
        QVERIFY(!s->orders()->value(1, "hasId").toBool());
        QVERIFY(!s->orders()->value(2, "selected").toBool());
        s->toggleSelected(0);
        QCOMPARE(s->selectionCount(), 1);
        // "All" refers to the rows that can be selected. Order 7 is the only one with an integer
        // id, so one selected row out of three is already everything.
        QVERIFY(s->allSelected());
        s->reconcile();
        QTRY_COMPARE(f->sent(kCommand).size(), 1);
        QCOMPARE(AdminOpsFixture::body(f->sent(kCommand).first()),
                 (QJsonObject{{"action", "reconcile"}, {"pks", QJsonArray{7}}}));
        // A successful command reloads the list, and the selection ends with it. The count is
        // checked after that load, because the rows acted on may have changed.
        QTRY_COMPARE(f->sent(kOrders).size(), 2);
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(s->selectionCount(), 0);
        QCOMPARE(f->toasts.last(), QStringLiteral("S:ok"));

        s->selectAll();
        QCOMPARE(s->selectionCount(), 1); // three rows, one with an id
        QVERIFY(s->allSelected());
        QCOMPARE(s->selectionText(), QStringLiteral("已选 1 笔"));
        // Asking sends nothing. It just sets up the confirmation, whose confirm() would send the
        // command; the unchanged command count after the dismissal below shows this.
        s->askMarkExpired();
        QVERIFY(s->confirmation()->pending());
        QVERIFY(!s->confirmation()->destructive());
        QCOMPARE(s->confirmation()->title(), QStringLiteral("确认关闭待支付订单"));
        QCOMPARE(s->confirmation()->message(), QStringLiteral("确定将所选 1 笔待支付订单标记为已过期吗？"));
        // While it waits, its count follows the selection that its "确认" would send.
        s->clearSelection();
        QCOMPARE(s->confirmation()->message(), QStringLiteral("确定将所选 0 笔待支付订单标记为已过期吗？"));
        s->selectAll();
        QCOMPARE(s->confirmation()->message(), QStringLiteral("确定将所选 1 笔待支付订单标记为已过期吗？"));
        RequestWatch cancelled(f->client.get(), *f->server);
        s->confirmation()->dismiss();
        QVERIFY(cancelled.settled());
        QCOMPARE(f->sent(kCommand).size(), 1);
        s->askDeleteUnpaid();
        // Deleting orders is flagged as destructive, while marking them expired was not.
        QVERIFY(s->confirmation()->destructive());
        QCOMPARE(s->confirmation()->message(),
                 QStringLiteral("确定删除所选 1 笔未支付或已过期订单吗？（已支付订单受财务保护不会被删除）"));

        // A failed command keeps the list and the selection. The closing alert keeps its texts meanwhile.
        f->json(kCommand, R"({"msg":"请先选择订单"})", 400);
        waitOutWriteWindow();
        s->confirmation()->confirm();
        // The alert closes on the press, before the server has answered. The failure is reported
        // by the toast alone.
        QVERIFY(!s->confirmation()->pending());
        QVERIFY(s->confirmation()->destructive());
        QCOMPARE(s->confirmation()->title(), QStringLiteral("确认清理未付/过期订单"));
        QTRY_COMPARE(f->toasts.last(), QStringLiteral("E:请先选择订单"));
        QCOMPARE(s->selectionCount(), 1);
        // The start and the first reconcile make two reads; the refused command must not add a
        // third.
        QCOMPARE(f->sent(kOrders).size(), 2);

        // {"msg":""} reads "操作成功"; a page is no toast; both reload and end the selection.
        f->json(kCommand, R"({"msg":""})");
        waitOutWriteWindow();
        s->reconcile();
        QTRY_COMPARE(f->toasts.last(), QStringLiteral("S:操作成功"));
        QTRY_COMPARE(f->sent(kOrders).size(), 3);
        QTRY_VERIFY(!s->isLoading());
        // The number is noted first because the HTML reply should add nothing to it. The reload is
        // what shows that the command has ended.
        const int toasts = f->toasts.size();
        f->replies.insert(kCommand, Reply::html("<html>ok</html>"));
        waitOutWriteWindow();
        s->reconcileRecent();
        QTRY_COMPARE(f->sent(kOrders).size(), 4);
        QCOMPARE(f->toasts.size(), toasts);
        QCOMPARE(AdminOpsFixture::body(f->sent(kCommand).last()).value("pks").toArray(), QJsonArray());

        // A failed load keeps the selection it had.
        QTRY_VERIFY(!s->isLoading());
        // Selected just before the failing load, so that there is a selection to lose. The three
        // rows must survive with it, or the selection would refer to orders no longer listed.
        s->toggleSelected(0);
        f->json(kOrders, "<html></html>");
        s->search();
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(s->selectionCount(), 1);
        QCOMPARE(s->orders()->count(), 3);
    }

    void tenantsSearchAndCards()
    {
        QList<QJsonObject> users;
        for (int i = 1; i <= 75; ++i)
            users.append(tenant(i, QStringLiteral("Studio-%1").arg(i)));
        // Renaming number 12 takes "12" out of its name, so the search for "12" further down can
        // find it by id only.
        users[11].insert("username", "alpha"); // id 12
        users[0].remove("is_active");          // banned
        users[1].insert("sub_active", false);  // expired
        // A quota of 0 is a real value. It must show as 0/0 and not be taken for a missing one,
        // which would show the default 5.
        users[2].insert("software_limit", 0);
        users[2].insert("daily_card_limit", 1);
        f->json(kUsers, listOf(users));
        auto s = f->started<TenantsManageSectionModel>();
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(f->sent(kUsers).first().query(), QByteArray());
        QCOMPARE(s->headerTitle(), QStringLiteral("租户管理 (75)"));
        // The header counts all 75 tenants, but no more than 60 cards are shown.
        QCOMPARE(s->tenants()->count(), 60);
        RowListModel *rows = s->tenants();
        QCOMPARE(rows->value(0, "pillText").toString(), QStringLiteral("已封禁"));
        QCOMPARE(rows->value(1, "pillText").toString(), QStringLiteral("已到期"));
        QCOMPARE(rows->value(3, "pillText").toString(), QStringLiteral("订阅有效"));
        // This tenant carries no quotas, so the defaults 5 and 100 appear.
        QCOMPARE(rows->value(0, "detail").toString(), QStringLiteral("实例: 0/5 · 日发卡: 100 · 剩余: 0天"));
        QCOMPARE(rows->value(2, "detail").toString(), QStringLiteral("实例: 0/0 · 日发卡: 1 · 剩余: 0天"));

        // Blanks around the text and its case are ignored. Tenants 70 to 75 lie beyond the 60
        // cards shown, so the seven matches also prove that the search covers the whole list
        // before it is cut.
        s->setSearchText(QStringLiteral(" \tSTUDIO-7 "));
        QCOMPARE(s->tenants()->count(), 7); // 7 and 70 to 75
        s->setSearchText(QStringLiteral("12"));
        QStringList titles;
        for (int i = 0; i < s->tenants()->count(); ++i)
            titles << s->tenants()->value(i, "title").toString();
        QCOMPARE(titles, (QStringList{"alpha (#12)"}));
        s->setSearchText(QStringLiteral("   "));
        QCOMPARE(s->tenants()->count(), 60);
        // Searching works on the loaded list, so after four different texts there is still just
        // the first request.
        QCOMPARE(f->sent(kUsers).size(), 1);
    }

    void tenantsSettingsPanel()
    {
        f->json(kUsers, listOf({tenant(4, "a"), tenant(5, "b", {{"software_limit", 8}, {"daily_card_limit", "300"}})}));
        auto s = f->started<TenantsManageSectionModel>();
        QTRY_VERIFY(!s->isLoading());
        // Tenant 4 has no quotas in the reply. Its fields open empty instead of showing the
        // defaults that the card displays.
        s->toggleSettings(0);
        QVERIFY(s->tenants()->value(0, "editing").toBool());
        QCOMPARE(s->swLimitInput() + s->cardLimitInput(), QString());
        s->saveQuotas(0);
        QTRY_COMPARE(f->toasts, QStringList{"S:配额已保存"});
        // An empty quota field is sent as 0, not left out. Saving an untouched panel therefore
        // sets both limits to 0.
        QCOMPARE(AdminOpsFixture::body(f->sent("PATCH /api/desktop/users/4").first()),
                 (QJsonObject{{"software_limit", 0}, {"daily_card_limit", 0}}));
        QTRY_COMPARE(f->sent(kUsers).size(), 2);

        // Another card's panel: its quotas, an empty password, the same day count.
        s->setNewPwInput(QStringLiteral("typed"));
        s->setCustomDaysInput(QStringLiteral("7"));
        s->toggleSettings(1);
        QVERIFY(!s->tenants()->value(0, "editing").toBool());
        QCOMPARE(s->swLimitInput(), QStringLiteral("8"));
        // The reply holds this limit as the string "300", which the field has to show like a
        // number.
        QCOMPARE(s->cardLimitInput(), QStringLiteral("300"));
        QCOMPARE(s->newPwInput(), QString());
        QCOMPARE(s->customDaysInput(), QStringLiteral("7"));

        // Quotas must be whole numbers; blanks around them go.
        for (const QString &bad :
             {QStringLiteral("5a"), QStringLiteral("1.5"), QStringLiteral("-1"), QStringLiteral("0x10")}) {
            s->setSwLimitInput(bad);
            s->saveQuotas(1);
            QCOMPARE(f->toasts.last(), QStringLiteral("E:配额须为不小于 0 的整数"));
        }
        // The check runs before anything is sent, so none of the four bad values reached the
        // server.
        QCOMPARE(f->sent("PATCH /api/desktop/users/5").size(), 0);
        s->setSwLimitInput(QStringLiteral(" 5\t"));
        s->setCardLimitInput(QString());
        s->saveQuotas(1);
        QTRY_COMPARE(f->sent("PATCH /api/desktop/users/5").size(), 1);
        QCOMPARE(AdminOpsFixture::body(f->sent("PATCH /api/desktop/users/5").first()),
                 (QJsonObject{{"software_limit", 5}, {"daily_card_limit", 0}}));
        QTRY_VERIFY(!s->isLoading());
        // The save reloads the list, but the open panel and its text stay exactly as typed, with
        // the blanks that were dropped from the value sent.
        QCOMPARE(s->swLimitInput(), QStringLiteral(" 5\t"));
        QVERIFY(s->tenants()->value(1, "editing").toBool());
    }

    void tenantsDaysBanAndPassword()
    {
        f->json(kUsers, listOf({tenant(4, "a"), tenant(5, "b", {{"is_active", false}})}));
        // The delay keeps the first adjustment running long enough for the second button and the
        // "adjusting" flag to be checked meanwhile.
        f->replies.insert("POST /api/desktop/users/4/adjust-sub-days", Reply::json("{}").after(200));
        auto s = f->started<TenantsManageSectionModel>();
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(s->customDaysInput(), QStringLiteral("30"));
        // Zero is refused here because it would change nothing, and an empty field is an error
        // too, unlike an empty quota, which means 0.
        for (const QString &bad :
             {QStringLiteral("0"), QString(), QStringLiteral("abc"), QStringLiteral("1.5"), QStringLiteral("-")}) {
            s->setCustomDaysInput(bad);
            s->adjustCustom(0);
            QCOMPARE(f->toasts.last(), QStringLiteral("E:请输入非 0 整数天数"));
        }
        // A double tap of one button sends one adjustment; another button of the row, pressed meanwhile, sends
        // its own.
        QObject adjustButton;
        QObject plus30Button;
        PressArbiter &presses = PressArbiter::instance();
        // Negative days are allowed and shorten the subscription. The blanks are dropped when the
        // number is read, so -15 is sent, but the field keeps its text.
        s->setCustomDaysInput(QStringLiteral(" -15 "));
        QVERIFY(presses.deliver(&adjustButton, [&] { s->adjustCustom(0); }));
        QVERIFY(!presses.deliver(&adjustButton, [&] { s->adjustCustom(0); }));
        QVERIFY(presses.deliver(&plus30Button, [&] { s->adjustBy(0, 30); }));
        QVERIFY(s->tenants()->value(0, "adjusting").toBool());
        QTRY_COMPARE(f->toasts.last(), QStringLiteral("S:订阅时长已调整"));
        QTRY_COMPARE(f->sent("POST /api/desktop/users/4/adjust-sub-days").size(), 2);
        const QList<RecordedRequest> adjusted = f->sent("POST /api/desktop/users/4/adjust-sub-days");
        QCOMPARE(adjusted.size(), 2);
        QCOMPARE(AdminOpsFixture::body(adjusted.at(0)), (QJsonObject{{"days", -15}}));
        QCOMPARE(AdminOpsFixture::body(adjusted.at(1)), (QJsonObject{{"days", 30}}));
        QCOMPARE(s->customDaysInput(), QStringLiteral(" -15 "));
        // Both writes end, each with its reload: the row is busy until the last of them has.
        QTRY_VERIFY(!s->tenants()->value(0, "adjusting").toBool());
        QTRY_VERIFY(!s->isLoading());
        waitOutWriteWindow();
        s->adjustBy(0, 90);
        QTRY_COMPARE(f->sent("POST /api/desktop/users/4/adjust-sub-days").size(), 3);

        // Tenant 4 is active and tenant 5 is not, so the same call bans one and unbans the other.
        // The two writes run side by side and their replies may come in either order, hence
        // contains() below instead of a look at the last toast.
        s->toggleBan(0);
        s->toggleBan(1);
        QTRY_VERIFY(f->toasts.contains("S:已解封租户"));
        QTRY_VERIFY(f->toasts.contains("S:已封禁租户"));
        QCOMPARE(AdminOpsFixture::body(f->sent("PATCH /api/desktop/users/4").first()),
                 (QJsonObject{{"is_active", false}}));
        QCOMPARE(AdminOpsFixture::body(f->sent("PATCH /api/desktop/users/5").first()),
                 (QJsonObject{{"is_active", true}}));

        // Password reset: 8 characters, a confirmation, no reload after it.
        s->setNewPwInput(QStringLiteral("密码密码密码密"));
        s->askReset(1);
        QCOMPARE(f->toasts.last(), QStringLiteral("E:新密码至少 8 位"));
        QVERIFY(!s->confirmation()->pending());
        s->setNewPwInput(QStringLiteral("newpass1"));
        s->askReset(1);
        QVERIFY(s->confirmation()->pending());
        QCOMPARE(s->confirmation()->message(),
                 QStringLiteral("确定重置租户「b」的登录密码吗？该租户的所有在线会话将被强制下线。"));
        s->confirmation()->dismiss();
        s->confirmation()->confirm();
        // A dismissed reset keeps the typed password, so it can be asked for again below; a
        // successful one clears the field.
        QCOMPARE(s->newPwInput(), QStringLiteral("newpass1"));
        QTRY_COMPARE(s->localTick(), 4);
        QTRY_VERIFY(!s->isLoading());
        // Read when no load is running, so that a reload caused by the reset would show up as a
        // difference at the end.
        const int loads = f->sent(kUsers).size();
        RequestWatch reset(f->client.get(), *f->server);
        s->askReset(1);
        s->confirmation()->confirm();
        QTRY_COMPARE(f->toasts.last(), QStringLiteral("S:密码已重置并强制下线"));
        QCOMPARE(f->sent("POST /api/desktop/users/5/reset-password").size(), 1);
        QCOMPARE(AdminOpsFixture::body(f->sent("POST /api/desktop/users/5/reset-password").first()),
                 (QJsonObject{{"password", "newpass1"}}));
        QCOMPARE(s->newPwInput(), QString());
        // The toast marks the end of the write, but a reload might follow it. Settling the watch
        // first gives such a request time to appear before the count is compared.
        QVERIFY(reset.settled());
        QCOMPARE(f->sent(kUsers).size(), loads);
    }

    void redemptionBodies_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QJsonObject>("body");
        // clang-format off
        QTest::newRow("5") << "monthly" << "5" << "400" << "" << QJsonObject{{"plan", "monthly"}, {"count", 5}};
        // An empty count becomes 1. The remark is a single blank and is sent as it is, since only
        // an empty one is dropped.
        QTest::newRow("empty") << "quarterly" << "" << "" << " " << QJsonObject{{"plan", "quarterly"}, {"count", 1}, {"remark", " "}};
        QTest::newRow("abc") << "monthly" << "abc" << "" << "" << QJsonObject{{"plan", "monthly"}, {"count", 1}};
        QTest::newRow("0") << "monthly" << "0" << "" << "" << QJsonObject{{"plan", "monthly"}, {"count", 1}};
        QTest::newRow("-3") << "monthly" << "-3" << "" << "" << QJsonObject{{"plan", "monthly"}, {"count", 1}};
        // The count is held between 1 and 100, so 150 becomes 100, just as 0 and -3 become 1
        // above.
        QTest::newRow("150") << "monthly" << "150" << "" << "" << QJsonObject{{"plan", "monthly"}, {"count", 100}};
        // The count is not trimmed. The leading blank makes " 5" unreadable as a number, so it
        // falls back to 1 and not to 5, while the sign in "+7" below is accepted.
        QTest::newRow("blank 5") << "monthly" << " 5" << "" << "" << QJsonObject{{"plan", "monthly"}, {"count", 1}};
        QTest::newRow("+7") << "monthly" << "+7" << "" << "" << QJsonObject{{"plan", "monthly"}, {"count", 7}};
        // For a custom plan, days that are empty or not a number become 30. A number that is too
        // small is raised instead, so "0" gives 1, and 400 passes unchanged.
        QTest::newRow("custom empty") << "custom" << "5" << "" << "" << QJsonObject{{"plan", "custom"}, {"count", 5}, {"custom_days", 30}};
        QTest::newRow("custom x") << "custom" << "5" << "x" << "" << QJsonObject{{"plan", "custom"}, {"count", 5}, {"custom_days", 30}};
        QTest::newRow("custom 0") << "custom" << "5" << "0" << "" << QJsonObject{{"plan", "custom"}, {"count", 5}, {"custom_days", 1}};
        QTest::newRow("custom 400") << "custom" << "5" << "400" << "" << QJsonObject{{"plan", "custom"}, {"count", 5}, {"custom_days", 400}};
        // clang-format on
    }

    void redemptionBodies()
    {
        // No fixture is involved: the body depends on the four input fields alone, so the model
        // can be built directly and nothing is sent.
        RedemptionCodesSectionModel s;
        QFETCH(QString, plan);
        QFETCH(QString, count);
        QFETCH(QString, days);
        QFETCH(QString, remark);
        s.setPlan(plan);
        s.setCountInput(count);
        s.setCustomDays(days);
        s.setRemark(remark);
        QTEST(s.generateBody(), "body");
    }

    void redemptionListAndGeneration()
    {
        f->json(
            kCodes,
            R"({"items":[{"id":3,"code":"C3","status":"used"},{"code":"C0","status":"Used"},{"id":1,"code":"C1"}]})");
        f->replies.insert(kGenerate, Reply::json(R"({"codes":["A","B","C"]})").after(200));
        auto s = f->started<RedemptionCodesSectionModel>();
        // Two counters and an empty status filter; this list has no page in its key.
        QCOMPARE(s->reloadKey(), QStringLiteral("0-0-"));
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(AdminOpsFixture::query(f->sent(kCodes).first()), (QMap<QString, QString>{{"page_size", "50"}}));
        QCOMPARE(s->codes()->value(0, "used").toBool(), true);
        QCOMPARE(s->codes()->value(1, "used").toBool(), false);
        s->setStatusFilter(QStringLiteral("unused"));
        QTRY_COMPARE(f->sent(kCodes).size(), 2);
        QCOMPARE(AdminOpsFixture::query(f->sent(kCodes).last()),
                 (QMap<QString, QString>{{"page_size", "50"}, {"status", "unused"}}));
        // Neither choosing the same filter again nor changing the plan may load. The read after
        // the generation is expected to be the third, which leaves no room for an extra one.
        s->setStatusFilter(QStringLiteral("unused"));
        s->setPlan(QStringLiteral("custom"));
        QTRY_VERIFY(!s->isLoading());

        // A double tap makes one batch; the codes go to the pasteboard as lines.
        s->generate();
        s->generate();
        // Visible because the scripted reply takes 200 ms; the flag has to drop again once the
        // batch is in.
        QVERIFY(s->generating());
        QTRY_COMPARE(f->toasts, QStringList{"S:已生成 3 个兑换码并复制"});
        QCOMPARE(f->sent(kGenerate).size(), 1);
        QCOMPARE(f->copied, QStringList{"A\nB\nC"});
        QVERIFY(!s->generating());
        QTRY_COMPARE(f->sent(kCodes).size(), 3);

        // An empty batch copies nothing and shows nothing, but the list reloads; a failure does not reload.
        f->replies.insert(kGenerate, Reply::json(R"({"codes":[]})"));
        waitOutWriteWindow();
        s->generate();
        QTRY_COMPARE(f->sent(kCodes).size(), 4);
        QCOMPARE(f->toasts.size(), 1);
        QCOMPARE(f->copied.size(), 1);
        QTRY_VERIFY(!s->isLoading());
        f->replies.insert(kGenerate, Reply::json(R"({"msg":"套餐无效"})", 400));
        RequestWatch failed(f->client.get(), *f->server);
        waitOutWriteWindow();
        s->generate();
        QTRY_COMPARE(f->toasts.last(), QStringLiteral("E:套餐无效"));
        // A reload would come after the failure toast, so the watch is settled before the count of
        // 4 is confirmed.
        QVERIFY(failed.settled());
        QCOMPARE(f->sent(kCodes).size(), 4);

        s->copy(1);
        QCOMPARE(f->copied.last(), QStringLiteral("C0"));
        QCOMPARE(f->toasts.last(), QStringLiteral("S:已复制兑换码"));
        // A code without an id cannot be deleted; one with an id can.
        s->remove(1);
        QVERIFY(!s->codes()->value(1, "hasId").toBool());
        // Row 2 holds id 1, so the request goes to /redemption/1. The index and the id must not be
        // mixed up. No confirmation comes in between here.
        s->remove(2);
        QTRY_COMPARE(f->toasts.last(), QStringLiteral("S:已删除兑换码"));
        QCOMPARE(f->sent("DELETE /api/desktop/redemption/1").size(), 1);
        QVERIFY(f->sent("DELETE /api/desktop/redemption/0").isEmpty());
        QTRY_COMPARE(f->sent(kCodes).size(), 5);
    }

    void monitorFiguresAndTables()
    {
        // The figures mix numbers and strings, and "ram_used_mb" as "512" must read like 512. The
        // table names are chosen for sorting: mixed case, a name that is the beginning of another,
        // an accent and two letters outside the usual range.
        f->json(kMonitor,
                R"({"uptime_str":"3天","cpu_percent":12.5,"ram_percent":40,"ram_used_mb":"512","ram_total_mb":1024,
                              "disk_percent":1,"disk_used_gb":81.9,"disk_total_gb":200,
                              "db_stats":{"cards":10,"Zeta":1,"card":"2","éclair":3,"𝔸":4,"\uFF21":5}})");
        auto s = f->started<SystemMonitorSectionModel>();
        // The key is the reload counter alone, as this section has neither filters nor pages.
        QCOMPARE(s->reloadKey(), QStringLiteral("0"));
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(f->sent(kMonitor).first().query(), QByteArray());
        QCOMPARE(s->uptime(), QStringLiteral("运行时长：3天"));
        QCOMPARE(s->cpu() + s->ram() + s->disk(), QStringLiteral("12.5%40%1%"));
        QCOMPARE(s->ramDetail(), QStringLiteral("512/1024 MB"));
        QCOMPARE(s->diskDetail(), QStringLiteral("81.9/200 GB"));
        QStringList names;
        for (int i = 0; i < s->tables()->count(); ++i)
            names << s->tables()->value(i, "name").toString();
        // Code points: upper before lower, a prefix first, U+FF21 before U+1D538.
        QCOMPARE(names,
                 (QStringList{"Zeta", "card", "cards", "éclair", QString::fromUtf8("\uFF21"), QString::fromUtf8("𝔸")}));
        QCOMPARE(s->tables()->value(1, "size").toString(), QStringLiteral("2"));

        // A list reply fails and keeps the figures; only the center's counter reloads it.
        f->json(kMonitor, "[1]");
        s->setReloadTick(1);
        QTRY_COMPARE(f->toasts, QStringList{"E:数据解析失败：响应非 JSON 对象"});
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(s->cpu(), QStringLiteral("12.5%"));
        QVERIFY(s->hasTables());

        // Here the reply is an object, so it counts as a success and replaces the old figures.
        // Missing memory values read as 0, missing disk values as empty text, and an array in
        // place of the table counts gives no tables.
        f->json(kMonitor, R"({"db_stats":[]})");
        s->setReloadTick(2);
        QTRY_COMPARE(f->sent(kMonitor).size(), 3);
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(s->uptime(), QStringLiteral("运行时长："));
        QCOMPARE(s->ramDetail(), QStringLiteral("0/0 MB"));
        QCOMPARE(s->diskDetail(), QStringLiteral("/ GB"));
        QVERIFY(!s->hasTables());
    }

    void blacklistAddAndRemove()
    {
        // The second entry has neither an id nor a reason: it is listed and counted in the header,
        // but it cannot be removed.
        f->json(kBlacklist, R"({"items":[{"id":5,"device_fp":"fp5","reason":"撞库"},{"device_fp":"fp0"}]})");
        auto s = f->started<DeviceBlacklistSectionModel>();
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(s->headerTitle(), QStringLiteral("全局设备指纹黑名单 (2)"));
        QCOMPARE(s->items()->value(1, "reasonLine").toString(), QStringLiteral("原因："));

        // With an empty fingerprint the add stops at a toast. A single blank, tried next, is not
        // empty and does reach the server.
        s->add();
        QCOMPARE(f->toasts, QStringList{"E:请输入设备指纹"});
        f->json("POST /api/desktop/device-blacklist", R"({"msg":"该设备指纹已在黑名单中"})", 409);
        s->setFpInput(QStringLiteral(" "));
        s->setReasonInput(QStringLiteral("r"));
        s->add();
        QTRY_COMPARE(f->toasts.last(), QStringLiteral("E:该设备指纹已在黑名单中"));
        // Joining the two fields checks both at once: a refused add leaves the blank and the "r"
        // where they were.
        QCOMPARE(s->fpInput() + s->reasonInput(), QStringLiteral(" r"));
        f->json("POST /api/desktop/device-blacklist", "{}");
        // The fingerprint is still there from the refused attempt; just the reason is emptied, to
        // show that it is sent as an empty string and not left out.
        s->setReasonInput(QString());
        waitOutWriteWindow();
        s->add();
        QTRY_COMPARE(f->toasts.last(), QStringLiteral("S:已加入全局设备黑名单"));
        QCOMPARE(AdminOpsFixture::body(f->sent("POST /api/desktop/device-blacklist").last()),
                 (QJsonObject{{"device_fp", " "}, {"reason", ""}}));
        QCOMPARE(s->fpInput() + s->reasonInput(), QString());
        QTRY_COMPARE(f->sent(kBlacklist).size(), 2);
        QTRY_VERIFY(!s->isLoading());

        // An entry without an id cannot be removed; one with an id can.
        s->remove(1);
        // Called right after the removal without an id, so the single toast and the one delete for
        // id 5 must come from this call.
        s->remove(0);
        QTRY_COMPARE(f->toasts.last(), QStringLiteral("S:已解除封禁"));
        QCOMPARE(f->sent("DELETE /api/desktop/device-blacklist/5").size(), 1);
        QVERIFY(f->sent("DELETE /api/desktop/device-blacklist/0").isEmpty());
        // The start, the successful add and the successful removal make three reads; the refused
        // add caused none.
        QTRY_COMPARE(f->sent(kBlacklist).size(), 3);
    }
};

// Provides main() for this test program, with the moc output included below it because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestAdminOpsSuperadmin)
#include "tst_adminops_superadmin.moc"
