/*
 * Builds real screen models against a scripted server, presses their writes and compares the
 * requests the server recorded and the toasts raised with a table. A row of cases() fills a
 * Subject with its models and a press closure. tap() hands that closure to the process-wide
 * PressArbiter, and StartedRequests tells when the client is idle again. The shared APIClient and
 * the LinkOpener hooks are global too, so they are set up and taken down around the tests.
 * Requests and toasts from loading must be cleared before the first press, because the checks
 * count from there.
 */
#include "AdminOpsFixture.h"
#include "AnnouncementEditorModel.h"
#include "AnnouncementsViewModel.h"
#include "BillingViewModel.h"
#include "CardForms.h"
#include "CardsScreenState.h"
#include "CardsViewModel.h"
#include "DeviceBlacklistSectionModel.h"
#include "InstanceEditorModel.h"
#include "InstancesViewModel.h"
#include "LinkOpener.h"
#include "PressArbiter.h"
#include "RedemptionCodesSectionModel.h"
#include "StartedRequests.h"
#include "WriteWindow.h"
#include "SubAccountsSectionModel.h"
#include "SubscriptionOrdersSectionModel.h"
#include "TenantsManageSectionModel.h"

#include <QScopeGuard>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

/// A write on its screen, ready to be pressed: the objects it needs, the press, and what the press is seen by.
struct Subject {
    // Declared first so that it is destroyed last: the closures below hold raw pointers to these
    // objects and are gone before the objects are.
    std::vector<std::unique_ptr<QObject>> owned;
    /// What a person's press of the control calls.
    std::function<void()> press;
    /// The control the press comes through: the press rule weighs its writes.
    QObject control;
    // Each tap of one Subject names the same control, which is what makes two taps a double tap.
    // Calling press directly leaves the arbiter out, as busyRowIsSignalled() does.
    void tap() { PressArbiter::instance().deliver(&control, press); }
    /// Puts back what a press consumed or closed (a staged confirmation), for a later press.
    std::function<void()> refill = [] {};
};

/// One write that is not idempotent: the request it sends ("METHOD path"), and its screen, built against the
/// fixture once the lists it needs have loaded.
struct TapCase {
    // Becomes the data row's name, on its own in casesTable() and with ", failed" or ", cancelled"
    // added in the retry test.
    const char *name;
    // Used as the exact key for looking up recorded requests and for queueing a reply, so an id in
    // the path must be the one serveLists() puts in that list. For example, the sub-account rows
    // end in 12 because the served sub-account has id 12.
    QByteArray write;
    /// The toasts one press ends with ("S:" also stands for an info toast).
    QStringList toasts;
    // Must set press as its last step. A QTRY check that fails directly in the builder returns
    // early, so press stays empty and TestDoubleTaps::build() can tell that the screen is not
    // ready.
    std::function<void(Subject &, AdminOpsFixture &)> build;
};

// Passes ownership to the Subject and returns a plain pointer for the closures. The pointer stays
// good when the vector grows, since only the unique_ptrs move and not the objects they hold.
template<typename T> T *own(Subject &s, std::unique_ptr<T> object)
{
    T *raw = object.get();
    s.owned.push_back(std::move(object));
    return raw;
}

/// An operations-center section, started and loaded.
template<typename Section> Section *section(Subject &s, AdminOpsFixture &f)
{
    Section *raw = own(s, f.started<Section>());
    // A failing QTRY_VERIFY does a plain return, which does not compile in a function that returns
    // a pointer, hence the void lambda called on the spot. The failure is only recorded: the
    // pointer is returned all the same, and the caller has to ask currentTestFailed().
    [raw] { QTRY_VERIFY(raw->hasLoadedOnce() && !raw->isLoading()); }();
    return raw;
}

template<typename Model> Model *loadedScreen(Subject &s)
{
    auto model = std::make_unique<Model>();
    // Only starts the reads. The QTRY loop below runs the event loop until they have finished, and
    // prints the model's own error text if they do not succeed in time.
    model->load();
    Model *raw = own(s, std::move(model));
    [raw] { QTRY_VERIFY2(raw->hasLoadedOnce() && !raw->isLoading(), qPrintable(raw->errorMessage())); }();
    return raw;
}

// Named because the import case needs the same key twice: as the write to count and as the request
// its check page is queued for.
const QByteArray kImport = "POST /admin/card/import";

const std::vector<TapCase> &cases()
{
    // Built on the first call and kept for the whole run, so an index stored in a data row and a
    // reference taken from it stay valid in the test function.
    static const std::vector<TapCase> all{
        // Cards.
        {"card import confirm",
         kImport,
         {QStringLiteral("S:已导入卡密")},
         [](Subject &s, AdminOpsFixture &f) {
             auto *model = loadedScreen<CardsViewModel>(s);
             auto *form = own(s, std::make_unique<CardImportForm>());
             form->setModel(model);
             form->setSelectedInstance(7);
             form->setKeysText(QStringLiteral("K-1\nK-2"));
             // The check and the import post to the same path. The confirmation page is therefore
             // queued right before preview(), and the check's request is cleared from the record
             // afterwards, or it would count as an import.
             f.queue(kImport, Reply::html("<p>确认导入 2 条</p>"));
             form->preview();
             QTRY_VERIFY(form->hasPreview());
             // The check has a cooldown of its own; the import comes later, as a person's would.
             waitOutWriteWindow();
             f.server->clearRequests();
             s.press = [form] { form->confirm(); };
         }},
        {"card generation",
         "POST /admin/card/batch_create",
         {QStringLiteral("S:生成 2 张卡密")},
         [](Subject &s, AdminOpsFixture &f) {
             // One press leads to more than one request here: the POST is answered with a redirect
             // carrying a batch token, and the keys come from a GET. Only the POST is counted as
             // the write. The amount and the number of keys served are both 2, in line with the
             // toast.
             f.replies.insert("POST /admin/card/batch_create", Reply::redirect("/admin/card?batch_token=b1"));
             f.replies.insert("GET /admin/card/batch_keys", Reply::text("N-1\nN-2"));
             auto *model = loadedScreen<CardsViewModel>(s);
             auto *form = own(s, std::make_unique<CardGenerateForm>());
             form->setModel(model);
             form->setSelectedInstance(7);
             form->setAmountText(QStringLiteral("2"));
             s.press = [form] { form->generate(); };
         }},
        {"card command",
         "POST /admin/card/command",
         {QStringLiteral("S:启用卡密成功，影响 1 张")},
         [](Subject &s, AdminOpsFixture &) {
             auto *model = loadedScreen<CardsViewModel>(s);
             auto *state = own(s, std::make_unique<CardsScreenState>());
             state->setModel(model);
             model->setSelecting(true);
             model->toggleSelection(QStringLiteral("K-1"));
             // Confirming uses up the staged command, so staging lives in refill: it runs once now
             // and again before the press that follows a failed or cancelled one. K-1 is the key
             // that serveLists() puts in the card list.
             s.refill = [state] { state->batchCommand(CardCommand::Activate); };
             s.refill();
             s.press = [state] { state->confirmPendingCommand(); };
         }},
        // Instances.
        {"instance maintenance",
         "POST /admin/software/maintenance_toggle",
         {QStringLiteral("S:已开启维护模式")},
         [](Subject &s, AdminOpsFixture &) {
             auto *model = loadedScreen<InstancesViewModel>(s);
             // The row is looked up at the moment of the press and not while building, so a later
             // press hands in the row as the list holds it by then. It is served with maintenance
             // off, hence the toast about turning it on.
             s.press = [model] { model->confirmMaintenance(model->instances().first(), QStringLiteral("升级中")); };
         }},
        {"instance delete",
         "DELETE /admin/software/delete",
         {QStringLiteral("S:已删除实例 剪辑大师")},
         [](Subject &s, AdminOpsFixture &) {
             auto *model = loadedScreen<InstancesViewModel>(s);
             s.press = [model] { model->confirmDelete(model->instances().first()); };
         }},
        {"instance create",
         "POST /admin/software/create",
         {QStringLiteral("S:实例已创建")},
         [](Subject &s, AdminOpsFixture &) {
             auto *model = loadedScreen<InstancesViewModel>(s);
             auto *editor = own(s, std::make_unique<InstanceEditorModel>());
             editor->setScreenModel(model);
             editor->edit([](InstanceDraft &d) { d.name = QStringLiteral("新实例"); });
             s.press = [editor] { editor->save(); };
         }},
        {"instance edit",
         "POST /admin/software/edit/3",
         {QStringLiteral("S:实例已更新")},
         [](Subject &s, AdminOpsFixture &) {
             auto *model = loadedScreen<InstancesViewModel>(s);
             auto *editor = own(s, std::make_unique<InstanceEditorModel>());
             editor->setScreenModel(model);
             // The first instance is served with id 3, which is where the 3 in this case's path
             // comes from.
             editor->setInstance(model->instances().first());
             s.press = [editor] { editor->save(); };
         }},
        // Announcements.
        {"announcement switch",
         "POST /admin/api/announcements/update/7",
         {QStringLiteral("S:公告已停用")},
         [](Subject &s, AdminOpsFixture &) {
             auto *model = loadedScreen<AnnouncementsViewModel>(s);
             // The row's switch hands in the row as it shows it.
             s.press = [model] { model->confirmToggle(model->announcements().first()); };
         }},
        {"announcement delete",
         "POST /admin/api/announcements/delete/7",
         {QStringLiteral("S:已删除公告")},
         [](Subject &s, AdminOpsFixture &) {
             auto *model = loadedScreen<AnnouncementsViewModel>(s);
             s.press = [model] { model->confirmDelete(model->announcements().first()); };
         }},
        {"announcement publish",
         "POST /admin/api/announcements/create",
         {QStringLiteral("S:公告已发布")},
         [](Subject &s, AdminOpsFixture &) {
             auto *model = loadedScreen<AnnouncementsViewModel>(s);
             auto *editor = own(s, std::make_unique<AnnouncementEditorModel>());
             editor->setScreenModel(model);
             editor->setTitle(QStringLiteral("维护通知"));
             editor->setContent(QStringLiteral("今晚维护"));
             editor->setSoftwareIDForQml(3);
             s.press = [editor] { editor->submit(); };
         }},
        // Renewal center.
        {"purchase",
         "POST /api/billing/create_order",
         {QStringLiteral("S:订单已创建，正在跳转支付")},
         [](Subject &s, AdminOpsFixture &) {
             auto *model = loadedScreen<BillingViewModel>(s);
             // The argument is an index into the served plans, which hold one entry. The reply's
             // pay_url then goes through the LinkOpener hooks that init() installs, so no browser
             // is involved.
             s.press = [model] { model->purchasePlan(0); };
         }},
        {"redeem",
         "POST /api/billing/redeem",
         {QStringLiteral("S:兑换成功")},
         [](Subject &s, AdminOpsFixture &) {
             auto *model = loadedScreen<BillingViewModel>(s);
             s.refill = [model] { model->setRedeemCode(QStringLiteral("VT-CODE-1")); };
             s.refill();
             s.press = [model] { model->redeemField(); };
         }},
        // Operations center.
        {"sub-account e-mail code",
         "POST /auth/custom/send-code",
         {QStringLiteral("S:验证码已发送至邮箱")},
         [](Subject &s, AdminOpsFixture &f) {
             auto *ops = section<SubAccountsSectionModel>(s, f);
             ops->setEmail(QStringLiteral("a@b.example"));
             s.press = [ops] { ops->sendCode(); };
         }},
        {"sub-account create",
         "POST /api/desktop/sub-accounts",
         {QStringLiteral("S:子账号创建成功")},
         [](Subject &s, AdminOpsFixture &f) {
             auto *ops = section<SubAccountsSectionModel>(s, f);
             // The whole form is filled in refill, not just once in the builder, so that a second
             // attempt starts from complete input whatever the first press left in the fields.
             s.refill = [ops] {
                 ops->setUsername(QStringLiteral("agent"));
                 ops->setEmail(QStringLiteral("a@b.example"));
                 ops->setPassword(QStringLiteral("agentpass1"));
                 ops->setCode(QStringLiteral("123456"));
             };
             s.refill();
             s.press = [ops] { ops->create(); };
         }},
        {"sub-account switch",
         "PUT /api/desktop/sub-accounts/12",
         {QStringLiteral("S:状态已更新")},
         [](Subject &s, AdminOpsFixture &f) {
             auto *ops = section<SubAccountsSectionModel>(s, f);
             s.press = [ops] { ops->toggleActive(0); };
         }},
        {"sub-account delete",
         "DELETE /api/desktop/sub-accounts/12",
         {QStringLiteral("S:子账号已删除")},
         [](Subject &s, AdminOpsFixture &f) {
             auto *ops = section<SubAccountsSectionModel>(s, f);
             s.refill = [ops] { ops->askDelete(0); };
             s.refill();
             s.press = [ops] { ops->confirmation()->confirm(); };
         }},
        {"tenant +30 days",
         "POST /api/desktop/users/1/adjust-sub-days",
         {QStringLiteral("S:订阅时长已调整")},
         [](Subject &s, AdminOpsFixture &f) {
             auto *ops = section<TenantsManageSectionModel>(s, f);
             // Row 0 is the tenant with id 1. This case and the custom-days case send to the same
             // path and end with the same toast; they differ in the method that is pressed.
             s.press = [ops] { ops->adjustBy(0, 30); };
         }},
        {"tenant custom days",
         "POST /api/desktop/users/1/adjust-sub-days",
         {QStringLiteral("S:订阅时长已调整")},
         [](Subject &s, AdminOpsFixture &f) {
             auto *ops = section<TenantsManageSectionModel>(s, f);
             ops->toggleSettings(0);
             ops->setCustomDaysInput(QStringLiteral("7"));
             s.press = [ops] { ops->adjustCustom(0); };
         }},
        {"tenant ban",
         "PATCH /api/desktop/users/1",
         {QStringLiteral("S:已封禁租户")},
         [](Subject &s, AdminOpsFixture &f) {
             auto *ops = section<TenantsManageSectionModel>(s, f);
             s.press = [ops] { ops->toggleBan(0); };
         }},
        {"tenant quotas",
         "PATCH /api/desktop/users/1",
         {QStringLiteral("S:配额已保存")},
         [](Subject &s, AdminOpsFixture &f) {
             auto *ops = section<TenantsManageSectionModel>(s, f);
             ops->toggleSettings(0);
             ops->setSwLimitInput(QStringLiteral("3"));
             ops->setCardLimitInput(QStringLiteral("100"));
             s.press = [ops] { ops->saveQuotas(0); };
         }},
        {"tenant password reset",
         "POST /api/desktop/users/1/reset-password",
         {QStringLiteral("S:密码已重置并强制下线")},
         [](Subject &s, AdminOpsFixture &f) {
             auto *ops = section<TenantsManageSectionModel>(s, f);
             ops->toggleSettings(0);
             // Both the password and the question are put back, in that order, because the press
             // only confirms: it needs an open confirmation and the input behind it.
             s.refill = [ops] {
                 ops->setNewPwInput(QStringLiteral("newpass123"));
                 ops->askReset(0);
             };
             s.refill();
             s.press = [ops] { ops->confirmation()->confirm(); };
         }},
        {"redemption codes",
         "POST /api/desktop/redemption/generate",
         {QStringLiteral("S:已生成 2 个兑换码并复制")},
         [](Subject &s, AdminOpsFixture &f) {
             auto *ops = section<RedemptionCodesSectionModel>(s, f);
             // Two codes are asked for and the generate reply in serveLists() holds two, so the
             // count in the toast fits both. Change them together.
             ops->setCountInput(QStringLiteral("2"));
             s.press = [ops] { ops->generate(); };
         }},
        {"redemption code delete",
         "DELETE /api/desktop/redemption/41",
         {QStringLiteral("S:已删除兑换码")},
         [](Subject &s, AdminOpsFixture &f) {
             auto *ops = section<RedemptionCodesSectionModel>(s, f);
             s.press = [ops] { ops->remove(0); };
         }},
        {"blacklist add",
         "POST /api/desktop/device-blacklist",
         {QStringLiteral("S:已加入全局设备黑名单")},
         [](Subject &s, AdminOpsFixture &f) {
             auto *ops = section<DeviceBlacklistSectionModel>(s, f);
             s.refill = [ops] { ops->setFpInput(QStringLiteral("fp-new")); };
             s.refill();
             s.press = [ops] { ops->add(); };
         }},
        {"blacklist remove",
         "DELETE /api/desktop/device-blacklist/5",
         {QStringLiteral("S:已解除封禁")},
         [](Subject &s, AdminOpsFixture &f) {
             auto *ops = section<DeviceBlacklistSectionModel>(s, f);
             s.press = [ops] { ops->remove(0); };
         }},
        {"orders reconcile",
         "POST /api/desktop/orders/command",
         {QStringLiteral("S:ok")},
         [](Subject &s, AdminOpsFixture &f) {
             auto *ops = section<SubscriptionOrdersSectionModel>(s, f);
             s.press = [ops] { ops->reconcileRecent(); };
         }},
        {"orders mark expired",
         "POST /api/desktop/orders/command",
         {QStringLiteral("S:ok")},
         [](Subject &s, AdminOpsFixture &f) {
             auto *ops = section<SubscriptionOrdersSectionModel>(s, f);
             // The selection comes before the question, which is asked about the selected orders.
             // Both are repeated for a later press.
             s.refill = [ops] {
                 ops->selectAll();
                 ops->askMarkExpired();
             };
             s.refill();
             s.press = [ops] { ops->confirmation()->confirm(); };
         }},
    };
    return all;
}

/// The lists every screen loads, and the replies of the writes that read theirs.
void serveLists(AdminOpsFixture &f)
{
    // Each list holds a single row, or none for the billing orders, so row 0 and first() in the
    // cases are unambiguous. The ids and flags here are tied to the table: an id ends up in the
    // expected path, and a flag decides which way a switch goes. A user served as active, for
    // instance, makes toggleBan(0) a ban and not an unban.
    f.json(kSubs, R"([{"id":12,"username":"ops-li","is_active":true}])");
    f.json(kSoftware, R"([{"id":7,"name":"剪辑大师"}])");
    f.json(kUsers, R"([{"id":1,"username":"gamer","is_active":true,"sub_active":true,"sub_days_left":10,)"
                   R"("software_count":1,"software_limit":3,"daily_card_limit":100}])");
    f.json(kOrders, R"({"total":1,"items":[{"id":101,"status":"pending","out_trade_no":"T1"}]})");
    f.json(kCodes, R"({"items":[{"id":41,"code":"RDM-AAAA-0001","status":"unused"}]})");
    f.json(kBlacklist, R"([{"id":5,"device_fp":"fp-0005","reason":"撞库"}])");
    f.json(kGenerate, R"({"codes":["RDM-1","RDM-2"]})");
    f.json("GET /admin/card/export/json", R"([{"id":1,"key":"K-1","status":"unused"}])");
    f.json("GET /admin/card/status_counts", R"({"counts":{"all":1,"unused":1}})");
    // The count in this reply is the 1 in the card command's expected toast.
    f.json("POST /admin/card/command", R"({"data":{"affected_count":1}})");
    f.json("GET /admin/software/export/json",
           R"([{"id":3,"name":"剪辑大师","instance_id":"10001","strategy":"general","version":"1.0.0",)"
           R"("maintenance_mode":false,"encrypt_enabled":false,"access_count":0}])");
    // Served as active, so the switch case turns it off and expects the toast for that.
    f.json("GET /admin/api/announcements", R"([{"id":7,"title":"公告","content":"内容","is_active":true}])");
    f.json("GET /api/billing/status", R"({"active":true,"plan":"monthly","days_left":12})");
    f.json("GET /api/billing/plans", R"({"plans":[{"plan":"monthly","label":"月卡","price_fen":9900,"days":30}],)"
                                     R"("alipay_configured":true,"default_provider":"alipay"})");
    f.json("GET /api/billing/orders", R"({"orders":[]})");
    f.json("POST /api/billing/create_order", R"({"pay_url":"https://pay.alipay.com/x"})");
    f.json("POST /api/billing/redeem", R"({"ok":true,"msg":"兑换成功"})");
}

} // namespace

/**
 * Every write that is not idempotent, pressed twice through one control 150 ms apart against a back end that
 * answers at once (the first request has ended before the second press): one request, and only the first
 * press's toasts, so every write holds the press that started it. After a failure and after a cancellation the
 * control works again once the window has passed.
 */
class TestDoubleTaps : public QObject
{
    Q_OBJECT

    std::unique_ptr<AdminOpsFixture> f;
    QList<QUrl> m_opened;

    /// The case's screen, loaded, with the requests and toasts of its loading forgotten.
    bool build(const TapCase &c, Subject &s)
    {
        // A check that fails inside a builder or its helpers ends only that function, not the
        // test. The test state and an empty press are therefore examined right after, before
        // anything is pressed on a half-loaded screen.
        c.build(s, *f);
        if (QTest::currentTestFailed() || !s.press)
            return false;
        // Lets events already queued run first, so that a toast they raise is cleared here and not
        // charged to the press.
        QTest::qWait(0);
        f->server->clearRequests();
        f->toasts.clear();
        return true;
    }

    /// Runs the event loop until the client has nothing in flight and the write's toast has come.
    [[nodiscard]] bool settled(const StartedRequests &started, int toasts) const
    {
        // Both conditions are needed. Before any request has started 0 >= 0 already holds, and
        // between a write and the reload after it the client can be idle for a moment; the toast
        // count covers both. Surplus toasts do not hold up the wait, so callers that care compare
        // the exact list afterwards.
        return QTest::qWaitFor([&] { return started.ended() >= started.count() && f->toasts.size() >= toasts; }, 10000);
    }

    /// A new client in place of one whose requests were cancelled (the session ended), with the same cookie.
    void replaceClient()
    {
        // The shared pointer is cleared first because the assignment below destroys the old
        // client, and nothing may reach it through the global while it ends its requests.
        APIClient::setShared(nullptr);
        f->client = std::make_unique<APIClient>(testSettings(*f->server));
        QNetworkCookie csrf("csrf_token", "t0k3n");
        // insertCookie() is given no URL to take a domain and path from, so both are set by hand;
        // the root path makes the cookie apply to every request to this host.
        csrf.setDomain(f->server->baseUrl().host());
        csrf.setPath(QStringLiteral("/"));
        f->client->cookieStore()->insertCookie(csrf);
        APIClient::setShared(f->client.get());
    }

    // Rows carry an index instead of the case itself, which keeps TapCase and its std::function
    // out of the metatype system.
    static void casesTable()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(cases().size()); ++i)
            QTest::newRow(cases()[size_t(i)].name) << i;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<AdminOpsFixture>();
        QVERIFY2(f->server->isReady(), qPrintable(f->server->errorText()));
        serveLists(*f);
        m_opened.clear();
        // The host of the pay_url in serveLists() ends with this suffix, so the purchase passes
        // the check and reaches the opener.
        LinkOpener::setAllowCheck([](const QUrl &url) { return url.host().endsWith(QLatin1String("alipay.com")); });
        // Stands in for the browser: it notes the link and reports success, so that the purchase
        // goes on to its toast.
        LinkOpener::setOpener([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
    }

    void cleanup()
    {
        // The hooks go before the fixture. The screens are already gone at this point, because a
        // Subject is a local of its test function; keep it so, or models would outlive the client
        // and server they use.
        LinkOpener::setAllowCheck({});
        LinkOpener::setOpener({});
        f.reset();
    }

    void doubleTapSendsOnce_data() { casesTable(); }

    void doubleTapSendsOnce()
    {
        QFETCH(int, index);
        const TapCase &c = cases()[size_t(index)];
        Subject s;
        QVERIFY(build(c, s));
        // Created after build() and before the first tap, so it counts the requests of the two
        // presses and none from loading.
        const StartedRequests started(f->client.get());
        s.tap();
        // A finger's double tap: the back end has answered the first press before the second comes.
        QTest::qWait(150);
        s.tap();
        QVERIFY2(settled(started, int(c.toasts.size())), qPrintable(f->toasts.join(u'|')));
        // Counts the named write only, so list reloads that follow it do not matter. The toast
        // comparison is exact: a second press that got through would show as an extra entry even
        // if its request were missed.
        QCOMPARE(f->sent(c.write).size(), 1);
        QCOMPARE(f->toasts, c.toasts);
    }

    // After a failure and after a cancellation the write's guard is gone: once the window has passed, the same
    // control sends again.
    void controlWorksAgainAfterTheWindow_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("cancelled");
        for (int i = 0; i < int(cases().size()); ++i) {
            // Two rows for each case, such as "card command, failed" and "card command,
            // cancelled".
            QTest::addRow("%s, failed", cases()[size_t(i)].name) << i << false;
            QTest::addRow("%s, cancelled", cases()[size_t(i)].name) << i << true;
        }
    }

    void controlWorksAgainAfterTheWindow()
    {
        QFETCH(int, index);
        QFETCH(bool, cancelled);
        const TapCase &c = cases()[size_t(index)];
        Subject s;
        QVERIFY(build(c, s));
        // Meant for the first press alone. A hanging reply keeps the request in flight until the
        // client is replaced; if the second press got one as well, the last wait of this test
        // would run out.
        f->queue(c.write, cancelled ? Reply::hang() : Reply::json(R"({"msg":"服务暂不可用"})", 500));
        {
            const StartedRequests started(f->client.get());
            s.tap();
            // Waits until the server has the request. Replacing the client sooner could drop the
            // write before it was sent, and the total of 2 expected below would never be reached.
            QTRY_COMPARE(f->sent(c.write).size(), 1);
            if (cancelled)
                replaceClient(); // the old client ends every request it has in flight
            else
                QVERIFY(started.waitAllEnded(10000));
        }
        // The window of the write that ended: the control then takes a press again.
        waitOutWriteWindow();
        // The first press may have used up a staged confirmation or an input field. For cases
        // without either, refill does nothing.
        s.refill();
        // A new counter is needed because f->client is a different object after a cancellation;
        // one made for the old client would see nothing of this press.
        const StartedRequests again(f->client.get());
        s.tap();
        // The record is not cleared in between, so 2 means the failed or cancelled request plus
        // this one.
        QTRY_COMPARE(f->sent(c.write).size(), 2);
        QVERIFY(again.waitAllEnded(10000));
    }

    // Another press is another intent, however like the first: the remark "B" on the same cards, confirmed the
    // moment the remark "A" ended, is sent too.
    void anotherWriteOnTheSameCardsSends()
    {
        Subject s;
        auto *model = loadedScreen<CardsViewModel>(s);
        auto *state = own(s, std::make_unique<CardsScreenState>());
        state->setModel(model);
        f->server->clearRequests();
        const QByteArray command("POST /admin/card/command");
        // Two controls stand for two separate presses. Nothing waits for the write window between
        // them, so the second confirm passes only because it comes through a control of its own.
        QObject firstConfirm;
        QObject secondConfirm;
        for (const auto &[value, confirm] : {std::pair{"A", &firstConfirm}, std::pair{"B", &secondConfirm}}) {
            state->stageCommand(CardCommand::SetRemarks, {QStringLiteral("K-1")});
            state->setCommandValue(QString::fromLatin1(value));
            const StartedRequests started(f->client.get());
            QVERIFY(PressArbiter::instance().deliver(confirm, [state] { state->confirmPendingCommand(); }));
            QVERIFY(started.waitAllEnded(10000));
        }
        const QList<RecordedRequest> sent = f->sent(command);
        // The loop waits for A to end before it stages B, so the order of the recorded bodies is
        // fixed and can be checked by position.
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent.at(0).body.contains("\"value\":\"A\""));
        QVERIFY(sent.at(1).body.contains("\"value\":\"B\""));
    }

    // The list's reload after a row's write gives the same rows back; the row must still be told that it went
    // busy and idle again, or its delegate keeps the spinner.
    void busyRowIsSignalled_data()
    {
        // The list name picks the branch that builds the screen, and the role name is looked up in
        // that list's roleNames(). The sub-accounts call their flag "switching", the other two
        // "busy".
        QTest::addColumn<QString>("list");
        QTest::addColumn<QByteArray>("role");
        // clang-format off
        QTest::newRow("instance maintenance") << "instances" << QByteArray("busy");
        QTest::newRow("announcement switch") << "announcements" << QByteArray("busy");
        QTest::newRow("sub-account switch") << "subAccounts" << QByteArray("switching");
        // clang-format on
    }

    void busyRowIsSignalled()
    {
        QFETCH(QString, list);
        QFETCH(QByteArray, role);
        Subject s;
        QAbstractItemModel *rows = nullptr;
        if (list == u"instances") {
            auto *model = loadedScreen<InstancesViewModel>(s);
            rows = model->filtered();
            s.press = [model] { model->confirmMaintenance(model->instances().first(), QString()); };
        } else if (list == u"announcements") {
            auto *model = loadedScreen<AnnouncementsViewModel>(s);
            rows = model->rows();
            s.press = [model] { model->confirmToggle(model->announcements().first()); };
        } else {
            auto *ops = section<SubAccountsSectionModel>(s, *f);
            rows = ops->items();
            s.press = [ops] { ops->toggleActive(0); };
        }
        QVERIFY(rows && rows->rowCount() == 1);
        // The fallback of -1 turns a renamed role into a clear failure on the next line, instead
        // of a flag that reads as false throughout.
        const int busyRole = rows->roleNames().key(role, -1);
        QVERIFY(busyRole >= 0);
        // What the delegate of row 0 is told, each time its busy role is said to have changed.
        QList<bool> told;
        // An empty role list in dataChanged means that any role may have changed, so it counts as
        // well. The value is read while the signal is being delivered, as a delegate would, since
        // by the end of the test the flag is back to false.
        const QMetaObject::Connection listening = connect(
            rows, &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                if (from.row() <= 0 && to.row() >= 0 && (roles.isEmpty() || roles.contains(busyRole)))
                    told.append(rows->index(0, 0).data(busyRole).toBool());
            });
        // The connection's context is the test object, which outlives this function, while the
        // lambda refers to locals. Disconnecting on every way out, early returns of failed checks
        // included, keeps a late signal from touching them.
        const auto stopListening = qScopeGuard([&] { disconnect(listening); });
        const StartedRequests started(f->client.get());
        s.press();
        QVERIFY(settled(started, 1));
        // The toast can come before the row is idle again, so the flag is waited for and not read
        // once.
        QTRY_VERIFY(!rows->index(0, 0).data(busyRole).toBool());
        QVERIFY2(told.contains(true), qPrintable(QString::number(told.size())));
        QVERIFY(!told.isEmpty());
        // A sequence of true, false passes. A lone true would leave the spinner running, and a
        // lone false would mean that the row never showed it was busy.
        QCOMPARE(told.last(), false);
    }
};

QTEST_MAIN(TestDoubleTaps)
#include "tst_double_taps.moc"
