/*
 * Runs the verification-log, order and sub-account section models against a scripted back end and
 * checks the requests, rows, states and toasts that come of it. A test scripts its replies before
 * f->started(), because the first load is already running when that call returns. Control then
 * passes to the event loop through the QTRY macros, which poll until the reply has been handled.
 * The fixture records requests, toasts and copied texts, and these add up within a test, so a
 * later expected count includes the earlier steps. Where nothing may be sent, a RequestWatch is
 * settled before the count is read.
 */
#include "AdminOpsFixture.h"
#include "RequestWatch.h"
#include "SubAccountsSectionModel.h"
#include "SubscriptionOrdersSectionModel.h"
#include "VerifyLogsSectionModel.h"
#include "WriteWindow.h"

#include <QtTest>

#include <memory>

namespace {

// The total goes into two places: arg(ip) fills %1 first, then arg(total) fills both %2 markers.
// The first row is complete, while the second has no time, card key or IP, so it exercises the
// texts used for missing keys. "success" is a string and "failed" a number on purpose, since both
// forms must be read.
QByteArray logsReply(const QString &ip, int total = 31)
{
    return QStringLiteral(R"({"stats":{"total":%2,"success":"20","failed":11},"total":%2,
        "items":[{"result":"success","outcome_label":"通过","software_name":"剪辑大师","timestamp":"2026-01-02T03:04:05Z",
                  "reason_display":"校验通过","card_key_masked":"VT1A****9XQZ","ip":"%1"},
                 {"result":"denied","outcome_label":"拒绝","reason_display":"机器码不符"}]})")
        .arg(ip)
        .arg(total)
        .toUtf8();
}
} // namespace

/// The shared section rules (reload key, loading, silent superseded loads, errors) through the two sections
/// every account sees, against a scripted back end.
class TestAdminOpsSections : public AdminOpsTest
{
    Q_OBJECT

private Q_SLOTS:
    void verifyLogsFirstLoadAndRows()
    {
        f->json(kLogs, logsReply(QStringLiteral("1.2.3.4")));
        auto s = f->started<VerifyLogsSectionModel>();
        // The two adjacent dashes enclose the empty result filter. The key is checked before any
        // reply is in, so it comes from the model's starting values alone.
        QCOMPARE(s->reloadKey(), QStringLiteral("0-0--today-1"));
        QVERIFY(s->isLoading());
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(f->sent(kLogs).size(), 1);
        // The comparison covers the whole map, so a result or keyword parameter sent with an empty
        // value would fail here.
        QCOMPARE(AdminOpsFixture::query(f->sent(kLogs).first()),
                 (QMap<QString, QString>{{"time_range", "today"}, {"page", "1"}, {"page_size", "30"}}));
        QCOMPARE(s->statTotal(), 31);
        // The reply carries this figure as the string "20", and it still has to arrive as the
        // number 20.
        QCOMPARE(s->statSuccess(), 20);
        QCOMPARE(s->statFailed(), 11);
        QCOMPARE(s->total(), 31);
        RowListModel *rows = s->logs();
        QCOMPARE(rows->count(), 2);
        QCOMPARE(rows->value(0, "passed").toBool(), true);
        QCOMPARE(rows->value(0, "keyLine").toString(), QStringLiteral("卡:VT1A****9XQZ · IP:1.2.3.4"));
        // Anything but "success" is a rejection; missing keys read as "".
        QCOMPARE(rows->value(1, "passed").toBool(), false);
        QCOMPARE(rows->value(1, "time").toString(), QStringLiteral("—"));
        QCOMPARE(rows->value(1, "keyLine").toString(), QStringLiteral("卡: · IP:"));

        // Row 1 has no IP. The copy still goes through with an empty string and still shows its
        // success toast.
        s->copyIp(1);
        QCOMPARE(f->copied, QStringList{QString()});
        QCOMPARE(f->toasts, QStringList{QStringLiteral("S:已复制 IP")});
    }

    /// What a section shows of its loads: the loading view during every one, never an error view (a failure is a
    /// toast and the last rows stay), and an empty note only where the section has one.
    void statesFollowTheSectionRule()
    {
        using State = LoadableViewModel::ContentState;
        // A page with a success status is a failed load too, because the body does not parse as a
        // JSON object.
        f->json(kLogs, "<html>登录</html>");
        auto s = f->started<VerifyLogsSectionModel>();
        QCOMPARE(s->contentState(), State::Loading);
        QTRY_VERIFY(!s->isLoading());
        // A failed first load: a toast, and the (empty) list in place of an error view.
        QCOMPARE(s->contentState(), State::Content);
        QCOMPARE(f->toasts, QStringList{QStringLiteral("E:数据解析失败：响应非 JSON 对象")});

        f->json(kLogs, logsReply(QStringLiteral("1.2.3.4")));
        s->search();
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(s->contentState(), State::Content);
        // A later load shows the loading view too; when it fails, the rows of the last one come back.
        f->json(kLogs, R"({"msg":"内部错误"})", 500);
        // The spy has to exist before search(), which switches to Loading at once. The two signals
        // it counts are Content to Loading and Loading back to Content.
        QSignalSpy states(s.get(), &LoadableViewModel::contentStateChanged);
        s->search();
        QCOMPARE(s->contentState(), State::Loading);
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(s->contentState(), State::Content);
        QCOMPARE(states.size(), 2);
        QCOMPARE(s->logs()->count(), 2);
        QCOMPARE(f->toasts.last(), QStringLiteral("E:内部错误"));

        // The orders say when they have nothing to list.
        f->json(kOrders, R"({"total":0,"items":[]})");
        auto orders = f->started<SubscriptionOrdersSectionModel>();
        QCOMPARE(orders->contentState(), State::Loading);
        QTRY_VERIFY(!orders->isLoading());
        QCOMPARE(orders->contentState(), State::Empty);
        // present() takes a reply body directly, without a request, and one row is enough to turn
        // Empty into Content.
        orders->present(QJsonObject{{"items", QJsonArray{QJsonObject{{"id", 1}}}}});
        QCOMPARE(orders->contentState(), State::Content);
    }

    void verifyLogsReloadKey()
    {
        f->json(kLogs, logsReply(QStringLiteral("1.2.3.4")));
        auto s = f->started<VerifyLogsSectionModel>();
        QTRY_VERIFY(!s->isLoading());

        // Typing loads nothing; the next load sends the field as typed, blanks included.
        RequestWatch typed(f->client.get(), *f->server);
        s->setSearchText(QStringLiteral("  "));
        // The count alone would prove little at this point, since a request could still be on its
        // way. Waiting for the watch first makes the unchanged count of 1 meaningful.
        QVERIFY(typed.settled());
        QCOMPARE(f->sent(kLogs).size(), 1);
        // The page is part of what triggers a load, so this sends the second request, and the
        // typed blanks travel with it.
        s->setPage(2);
        QTRY_COMPARE(f->sent(kLogs).size(), 2);
        QCOMPARE(AdminOpsFixture::query(f->sent(kLogs).last()).value("keyword"), QStringLiteral("  "));
        QCOMPARE(AdminOpsFixture::query(f->sent(kLogs).last()).value("page"), QStringLiteral("2"));
        QTRY_VERIFY(!s->isLoading());

        // The active chip on page 2 goes back to page 1; on page 1 it loads nothing.
        s->setTimeRange(QStringLiteral("today"));
        QTRY_COMPARE(f->sent(kLogs).size(), 3);
        QCOMPARE(s->page(), 1);
        QTRY_VERIFY(!s->isLoading());
        RequestWatch unchanged(f->client.get(), *f->server);
        s->setTimeRange(QStringLiteral("today"));
        // The result filter is already empty, so this sets the value it has, just as the line
        // before it does.
        s->setResultFilter(QString());
        QVERIFY(unchanged.settled());
        QCOMPARE(f->sent(kLogs).size(), 3);

        // "查询" reloads with nothing changed; an empty keyword is left out.
        s->setSearchText(QString());
        // Clearing the text sends nothing by itself. It is search() that moves the second number
        // of the key from 0 to 1 and so causes a load although filters and page are the same.
        s->search();
        QTRY_COMPARE(f->sent(kLogs).size(), 4);
        QCOMPARE(s->reloadKey(), QStringLiteral("0-1--today-1"));
        QVERIFY(!AdminOpsFixture::query(f->sent(kLogs).last()).contains("keyword"));

        // The center's reload button.
        s->setReloadTick(1);
        QTRY_COMPARE(f->sent(kLogs).size(), 5);
        s->setResultFilter(QStringLiteral("failed"));
        QTRY_COMPARE(f->sent(kLogs).size(), 6);
        QCOMPARE(AdminOpsFixture::query(f->sent(kLogs).last()).value("result"), QStringLiteral("failed"));
        // The parts now read: reload tick 1, one search, filter "failed", range "today", and the
        // closing 1 while the page is 1.
        QCOMPARE(s->reloadKey(), QStringLiteral("1-1-failed-today-1"));
    }

    // The status is kept as text and converted with toInt() in the test. "list" is valid JSON but
    // not an object, so it must end in the same toast as the HTML page, while "refused" shows the
    // server's own message.
    void failedLoadKeepsRows_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("toast");
        // clang-format off
        QTest::newRow("page") << QByteArray("200") << QByteArray("<html><body>维护中</body></html>")
                              << QStringLiteral("E:数据解析失败：响应非 JSON 对象");
        QTest::newRow("list") << QByteArray("200") << QByteArray("[]") << QStringLiteral("E:数据解析失败：响应非 JSON 对象");
        QTest::newRow("refused") << QByteArray("403") << QByteArray("{\"msg\":\"需要超级管理员权限\"}")
                                 << QStringLiteral("E:需要超级管理员权限");
        // clang-format on
    }

    void failedLoadKeepsRows()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        // A good load comes first, so that there are two rows and a total of 31 which the failing
        // load could wrongly clear.
        f->json(kLogs, logsReply(QStringLiteral("1.2.3.4")));
        auto s = f->started<VerifyLogsSectionModel>();
        QTRY_VERIFY(!s->isLoading());
        f->json(kLogs, body, status.toInt());
        s->search();
        // search() has to start loading synchronously. Otherwise the wait below could pass on the
        // idle state left by the first load, before the failure has arrived.
        QVERIFY(s->isLoading());
        QTRY_VERIFY(!s->isLoading());
        // Joining the toasts makes a second, unwanted one show up as a mismatch instead of going
        // unnoticed.
        QTEST(f->toasts.join(u'|'), "toast");
        QCOMPARE(s->logs()->count(), 2);
        QCOMPARE(s->statTotal(), 31);
        QCOMPARE(s->total(), 31);
    }

    // A 401 is reported through Notifications::sessionExpired, exactly once, and the section adds
    // no toast of its own. The spy is connected before the section starts, so the signal of the
    // very first load is caught.
    void lostSignInEndsTheSessionWithoutToast()
    {
        QSignalSpy expired(&Notifications::instance(), &Notifications::sessionExpired);
        f->json(kLogs, "{}", 401);
        auto s = f->started<VerifyLogsSectionModel>();
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(expired.size(), 1);
        QVERIFY(f->toasts.isEmpty());
    }

    void supersededLoadEndsSilently()
    {
        // The first load's reply comes late and would be an error; the second comes first.
        f->queue(kLogs, Reply::json("{\"msg\":\"过时的失败\"}", 500).after(400));
        f->queue(kLogs, Reply::json(logsReply(QStringLiteral("9.9.9.9"))).after(150));
        // Created before the section, so that the first load's request is among those it follows.
        const StartedRequests requests(f->client.get());
        auto s = f->started<VerifyLogsSectionModel>();
        // Queued replies go out in the order requests arrive. The first request must have reached
        // the server before the filter changes, or the 400 ms failure could be handed to the
        // second load.
        QVERIFY(f->server->waitForRequests(1));
        s->setResultFilter(QStringLiteral("success"));
        QVERIFY(s->isLoading());
        QTRY_VERIFY(!s->isLoading());
        // The second load answers after 150 ms, well ahead of the 400 ms failure, so its row is on
        // show while the first reply would still be pending.
        QCOMPARE(s->logs()->value(0, "ip").toString(), QStringLiteral("9.9.9.9"));
        QVERIFY(requests.waitAllEnded()); // the first load's reply too, had it not been cancelled
        QVERIFY(f->toasts.isEmpty());
        QCOMPARE(s->logs()->value(0, "ip").toString(), QStringLiteral("9.9.9.9"));

        // A late success of a superseded load writes nothing and leaves the current load loading.
        f->queue(kLogs, Reply::json(logsReply(QStringLiteral("1.1.1.1"))).after(100));
        f->queue(kLogs, Reply::json(logsReply(QStringLiteral("2.2.2.2"))).after(500));
        s->setPage(2);
        QTRY_COMPARE(f->sent(kLogs).size(), 3);
        s->setPage(3);
        QVERIFY(requests.waitEnded(requests.count() - 1)); // every read but page 3's, page 2's included
        QVERIFY(s->isLoading());
        QCOMPARE(s->logs()->value(0, "ip").toString(), QStringLiteral("9.9.9.9"));
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(s->logs()->value(0, "ip").toString(), QStringLiteral("2.2.2.2"));
    }

    // The 200 ms delay keeps the request open, and waiting for it to reach the server makes sure
    // the section is destroyed in mid-load. Its end must then neither touch the destroyed model
    // nor raise a toast.
    void sectionGoneMidLoad()
    {
        f->json(kLogs, logsReply(QStringLiteral("1.2.3.4")));
        f->replies[kLogs].delayMs = 200;
        const StartedRequests requests(f->client.get());
        auto s = f->started<VerifyLogsSectionModel>();
        QVERIFY(f->server->waitForRequests(1));
        s.reset();
        QVERIFY(requests.waitAllEnded());
        QVERIFY(f->toasts.isEmpty());
    }

    void subAccountsLoad()
    {
        // The flags and ids come in mixed forms: the string "5" is read as id 5, and "yes " counts
        // as active despite its trailing blank. The sub-accounts are a bare array and the
        // instances an object with "items"; subAccountsCreate() sends the instances as a bare
        // array, which works as well.
        f->json(kSubs,
                R"([{"id":4,"username":"agent_a","is_active":1},{"id":"5","username":"agent_b","is_active":"yes "},
                           {"id":6,"username":"agent_c","is_active":false}])");
        f->json(kSoftware, R"({"items":[{"id":7,"name":"剪辑大师"},{"id":9,"name":"记账本"}]})");
        auto s = f->started<SubAccountsSectionModel>();
        QCOMPARE(s->headerTitle(), QStringLiteral("子账号列表 (0)"));
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(s->headerTitle(), QStringLiteral("子账号列表 (3)"));
        RowListModel *rows = s->items();
        QCOMPARE(rows->value(0, "title").toString(), QStringLiteral("agent_a (#4)"));
        QCOMPARE(rows->value(1, "title").toString(), QStringLiteral("agent_b (#5)"));
        // The button names the action, not the state: an active account reads 正常 and offers 停用,
        // while the disabled one below offers 启用.
        for (int row : {0, 1}) {
            QCOMPARE(rows->value(row, "statusText").toString(), QStringLiteral("正常"));
            QCOMPARE(rows->value(row, "toggleLabel").toString(), QStringLiteral("停用"));
        }
        QCOMPARE(rows->value(2, "statusText").toString(), QStringLiteral("已禁用"));
        QCOMPARE(rows->value(2, "toggleLabel").toString(), QStringLiteral("启用"));
        // The first instance is chosen while nothing is; a deselection is filled again on the next load.
        QCOMPARE(s->selectedSids(), QSet<qint64>{7});
        QCOMPARE(s->instances()->value(0, "selected").toBool(), true);
        s->toggleInstance(0);
        QVERIFY(s->selectedSids().isEmpty());
        QCOMPARE(s->instances()->value(0, "selected").toBool(), false);
        s->setReloadTick(1);
        QTRY_COMPARE(f->sent(kSubs).size(), 2);
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(s->selectedSids(), QSet<qint64>{7});

        // A failed instance read keeps the new sub-accounts and the old instances.
        f->json(kSubs, R"([{"id":4,"username":"agent_a","is_active":true}])");
        f->json(kSoftware, "<html>oops</html>");
        s->setReloadTick(2);
        // One instance read belongs to each load: the start, tick 1 and tick 2 make three.
        QTRY_COMPARE(f->sent(kSoftware).size(), 3);
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(s->items()->count(), 1);
        QCOMPARE(s->instances()->count(), 2);
        QCOMPARE(f->toasts, QStringList{QStringLiteral("E:数据解析失败：响应非 JSON 数组")});
    }

    void subAccountsCreate()
    {
        f->json(kSubs, "[]");
        f->json(kSoftware, R"([{"id":7,"name":"剪辑大师"},{"id":9,"name":"记账本"}])");
        auto s = f->started<SubAccountsSectionModel>();
        QTRY_VERIFY(!s->isLoading());
        // Instance 7 was selected by the load, so this adds 9 to it and both end up in the grants
        // checked below.
        s->toggleInstance(1);
        s->toggleCreate();
        QVERIFY(s->showCreate());

        // Incomplete: one toast and nothing sent; a code without an e-mail neither.
        s->setUsername(QStringLiteral("agent_li"));
        s->create();
        s->sendCode();
        QCOMPARE(f->toasts,
                 (QStringList{QStringLiteral("E:请完整填写并至少选择一个授权实例"), QStringLiteral("E:请先输入邮箱")}));

        // A single blank passes as an e-mail and is sent untrimmed. The empty check is made on the
        // raw text.
        s->setEmail(QStringLiteral(" "));
        s->sendCode();
        QTRY_COMPARE(f->toasts.size(), 3);
        QCOMPARE(f->toasts.last(), QStringLiteral("S:验证码已发送至邮箱"));
        QCOMPARE(AdminOpsFixture::body(f->sent("POST /auth/custom/send-code").first()),
                 (QJsonObject{{"email", " "}, {"purpose", "subaccount"}}));

        s->setPassword(QStringLiteral("pw"));
        s->setCode(QStringLiteral("123456"));
        s->create();
        QTRY_COMPARE(f->toasts.size(), 4);
        QCOMPARE(f->toasts.last(), QStringLiteral("S:子账号创建成功"));
        const QJsonObject body = AdminOpsFixture::body(f->sent("POST /api/desktop/sub-accounts").first());
        // The order matters to this comparison: first a software_ entry for each selected instance
        // by ascending id, then the permission chips that are on from the start.
        QCOMPARE(body.value("permissions").toArray(),
                 (QJsonArray{"software_7", "software_9", "card_create", "card_view_all", "verification_logs_view"}));
        QCOMPARE(body.value("username").toString(), QStringLiteral("agent_li"));
        QCOMPARE(body.value("email").toString(), QStringLiteral(" "));
        QVERIFY(!s->showCreate());
        QCOMPARE(s->username() + s->email() + s->password() + s->code(), QString());
        // A successful create clears the four text fields but keeps the chosen instances for the
        // next account.
        QCOMPARE(s->selectedSids(), (QSet<qint64>{7, 9}));
        QTRY_COMPARE(f->sent(kSubs).size(), 2);

        // Without any permission chip only the grants are sent; a refusal keeps the form.
        for (const auto &perm : SubAccountsSectionModel::allPerms()) {
            // The guard is needed because togglePermission() flips a chip: without it, a chip that
            // is off would be switched on.
            if (s->selectedPerms().contains(perm.first))
                s->togglePermission(perm.first);
        }
        s->toggleInstance(1);
        QCOMPARE(s->permissionList(), QStringList{"software_7"});
        f->json("POST /api/desktop/sub-accounts", R"({"msg":"每个主账号最多可创建 3 个子代理"})", 400);
        s->toggleCreate();
        s->setUsername(QStringLiteral("b"));
        s->setEmail(QStringLiteral("b@x"));
        s->setPassword(QStringLiteral("p"));
        s->setCode(QStringLiteral("1"));
        // This is the second create in the same test, and it has to reach the server to be
        // refused, so the window opened by the first one is waited out.
        waitOutWriteWindow();
        s->create();
        QTRY_COMPARE(f->toasts.size(), 5);
        QCOMPARE(f->toasts.last(), QStringLiteral("E:每个主账号最多可创建 3 个子代理"));
        QVERIFY(s->showCreate());
        QCOMPARE(s->username(), QStringLiteral("b"));
        // Still 2, the start and the successful create: a refused create does not reload the list.
        QCOMPARE(f->sent(kSubs).size(), 2);
    }

    void subAccountsToggleAndDelete()
    {
        f->json(kSubs, R"([{"id":4,"username":"agent_a","is_active":true},{"username":"noid","is_active":"0"}])");
        f->json(kSoftware, "[]");
        auto s = f->started<SubAccountsSectionModel>();
        QTRY_VERIFY(!s->isLoading());
        // A row without an id offers no write: nothing goes to a made-up id 0.
        QVERIFY(s->items()->value(0, "hasId").toBool());
        QVERIFY(!s->items()->value(1, "hasId").toBool());
        s->toggleActive(0);
        s->toggleActive(1);
        QTRY_COMPARE(f->toasts, QStringList{QStringLiteral("S:状态已更新")});
        // The new value is the opposite of the loaded one, so an active account is sent false.
        QCOMPARE(AdminOpsFixture::body(f->sent("PUT /api/desktop/sub-accounts/4").first()),
                 (QJsonObject{{"is_active", false}}));
        // The tick counts successful writes made by the section itself. It stays at 1 through the
        // refused delete below and reaches 2 with the one that succeeds.
        QTRY_COMPARE(s->localTick(), 1);
        QVERIFY(f->sent("PUT /api/desktop/sub-accounts/0").isEmpty());
        s->askDelete(1);
        QVERIFY(!s->confirmation()->pending());
        QTRY_VERIFY(!s->isLoading());

        s->askDelete(0);
        QVERIFY(s->confirmation()->pending());
        QCOMPARE(s->confirmation()->message(), QStringLiteral("确定删除子账号「agent_a」吗？该操作不可撤销。"));
        RequestWatch cancelled(f->client.get(), *f->server);
        s->confirmation()->dismiss();
        // Once dismissed, a confirmation has nothing left to run, so a late confirm() must not
        // send the delete.
        s->confirmation()->confirm();
        QVERIFY(!s->confirmation()->pending());
        QVERIFY(cancelled.settled());
        QVERIFY(f->sent("DELETE /api/desktop/sub-accounts/4").isEmpty());

        // An empty body offers no message to show, so the toast falls back to the section's own
        // 删除失败.
        f->replies.insert("DELETE /api/desktop/sub-accounts/4", Reply::text("", 400));
        s->askDelete(0);
        s->confirmation()->confirm();
        QTRY_COMPARE(f->toasts.size(), 2);
        QCOMPARE(f->toasts.last(), QStringLiteral("E:删除失败"));
        QCOMPARE(s->localTick(), 1);
        // A delete needs no JSON in its answer: plain text with a success status counts as done.
        f->replies.insert("DELETE /api/desktop/sub-accounts/4", Reply::text("ok"));
        waitOutWriteWindow();
        s->askDelete(0);
        s->confirmation()->confirm();
        QTRY_COMPARE(f->toasts.size(), 3);
        QCOMPARE(f->toasts.last(), QStringLiteral("S:子账号已删除"));
        QTRY_COMPARE(s->localTick(), 2);
        QVERIFY(f->sent("DELETE /api/desktop/sub-accounts/0").isEmpty());
    }

    void writeOutlivesTheSection()
    {
        f->json(kSubs, R"([{"id":4,"username":"agent_a","is_active":true}])");
        f->json(kSoftware, "[]");
        f->replies.insert("PUT /api/desktop/sub-accounts/4", Reply::json("{}").after(200));
        auto s = f->started<SubAccountsSectionModel>();
        QTRY_VERIFY(!s->isLoading());
        s->toggleActive(0);
        // Two reads and the PUT make three requests. Waiting for the third ensures the write has
        // been sent before the section goes, and its 200 ms delay leaves the answer outstanding.
        // Unlike a load, a write still reports its result after that.
        QVERIFY(f->server->waitForRequests(3));
        s.reset();
        QTRY_COMPARE(f->toasts, QStringList{QStringLiteral("S:状态已更新")});
    }
};

QTEST_MAIN(TestAdminOpsSections)
#include "tst_adminops_sections.moc"
