/*
 * Drives the card tab's state object and the generate and import forms directly, checking what
 * they stage, send, copy and show in toasts. Before each test a local TLS server and a client for
 * it are set up and the pasteboard is replaced by a list; afterwards they are taken down in
 * reverse. CardsScreenState acts on a CardsViewModel given by setModel, and its delayed steps need
 * the event loop to run before their result can be seen. The forms take their write actions as
 * coroutines, so most form tests script the outcome in a local variable, while the instance lookup
 * goes through the server.
 */
#include "APIClient.h"
#include "CardForms.h"
#include "CardPresentation.h"
#include "CardsScreenState.h"
#include "CardsViewModel.h"
#include "Pasteboard.h"
#include "RunTask.h"
#include "StartedRequests.h"
#include "TlsTestServer.h"
#include "ToastCenter.h"
#include "WriteWindow.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Fields not set here keep the defaults of Card; these tests mostly tell cards apart by key.
Card card(qint64 id, const QString &key, const QString &status = QStringLiteral("unused"))
{
    Card c;
    c.id = id;
    c.key = key;
    c.status = status;
    return c;
}

/// Waits until the condition holds, running the event loop.
bool eventually(const std::function<bool()> &condition, int ms = 2000) { return QTest::qWaitFor(condition, ms); }

} // namespace

/// The card tab's view state and the two form sheets, without the QML.
Q_DECLARE_METATYPE(CardGenerateResult)

class TestCardsScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<TlsTestServer> server;
    std::unique_ptr<APIClient> client;
    QStringList pasted;

private Q_SLOTS:
    // QtTest calls this before each test function, and again for each data row, so no reply,
    // cookie or copied text reaches the next run.
    void init()
    {
        server = std::make_unique<TlsTestServer>();
        QVERIFY(server->isReady());
        client = std::make_unique<APIClient>(testSettings(*server));
        // The cookie is put in directly, so no test has to begin with a sign-in exchange.
        client->restoreCookies({{QStringLiteral("csrf_token"), QStringLiteral("t"), std::nullopt}});
        // The models and forms below are never handed a client; they reach this one through the
        // shared pointer, which therefore has to be set before a test makes requests.
        APIClient::setShared(client.get());
        pasted.clear();
        // The writer keeps a pointer to this object and records copies in order, so tests can
        // check both the text and that nothing was copied at all.
        Pasteboard::setWriter([this](const QString &text) { pasted.append(text); });
    }

    // Runs after a failed test too. The pasteboard hook and the shared pointer are cleared while
    // what they refer to still exists, and the client goes before the server it talks to.
    void cleanup()
    {
        Pasteboard::setWriter({});
        APIClient::setShared(nullptr);
        client.reset();
        server.reset();
    }

    // A sheet's action that opens another closes the first at once and opens the next only after the delay.
    void handOffsWaitForTheClosingSheet()
    {
        CardsViewModel model;
        CardsScreenState state;
        state.setModel(&model);
        // The delays are short to keep the test quick but not zero, so there is a moment in which
        // the first sheet is closed and the next is not yet open.
        state.setHandOffDelay(60);
        state.setDetailHandOffDelay(30);

        state.rowLongPressed(card(1, QStringLiteral("K-1")));
        QVERIFY(state.actionTargetCard());
        state.setCommandValue(QStringLiteral("left over"));
        state.quickCommand(CardCommand::Delete);
        QVERIFY(!state.actionTargetCard());
        // The event loop has not run since quickCommand, so the timer cannot have fired yet. This
        // is the gap between the two sheets.
        QVERIFY(!state.hasPendingCommand());
        QVERIFY(eventually([&] { return state.hasPendingCommand(); }));
        QCOMPARE(state.pendingCommand(), CardCommand::Delete);
        QCOMPARE(state.pendingCommandKeys(), QStringList{QStringLiteral("K-1")});
        // The value left from before is gone, because staging a command starts with an empty
        // value.
        QCOMPARE(state.commandValue(), QString());
        QCOMPARE(state.commandAlertMessage(), QStringLiteral("删除后不可恢复，将影响 1 张卡密。"));
        // Without this the next wait for a pending command would be met at once by the Delete
        // still staged here.
        state.dismissPendingCommand();

        state.rowTapped(card(2, QStringLiteral("K-2")));
        QCOMPARE(state.detailCardValue()->key, QStringLiteral("K-2"));
        state.detailCommand(CardCommand::SetRemarks);
        QVERIFY(!state.detailCardValue());
        QVERIFY(eventually([&] { return state.hasPendingCommand(); }));
        QCOMPARE(state.pendingCommand(), CardCommand::SetRemarks);
        QCOMPARE(state.pendingCommandKeys(), QStringList{QStringLiteral("K-2")});

        state.setShowActions(true);
        state.panelImport();
        QVERIFY(!state.showActions());
        // The panel closes within the call, whereas the import sheet has to wait for the delay.
        QVERIFY(!state.showImport());
        QVERIFY(eventually([&] { return state.showImport(); }));

        state.rowLongPressed(card(3, QStringLiteral("K-3")));
        state.quickDetail();
        QVERIFY(eventually([&] { return state.detailCardValue().has_value(); }));
        QCOMPARE(state.detailCardValue()->key, QStringLiteral("K-3"));
    }

    // A hand-off still due when the screen goes is dropped with it.
    void handOffDroppedWithTheScreen()
    {
        CardsViewModel model;
        // Held by pointer so that the state can be destroyed halfway through the test, while the
        // model lives on.
        auto state = std::make_unique<CardsScreenState>();
        state->setModel(&model);
        state->setHandOffDelay(20);
        state->rowLongPressed(card(1, QStringLiteral("K-1")));
        state->quickCommand(CardCommand::Activate);
        // A second hand-off is started from the panel, so one from each kind of sheet is due when
        // the state goes.
        state->setShowActions(true);
        state->panelGenerate();
        // Qt fires one thread's timers in the order they fall due: a timer of the same delay started after
        // the hand-offs fires after they would have, into the destroyed state.
        QTimer later;
        later.setSingleShot(true);
        // A coarse timer may be shifted by some percent of its interval, which could let it fire
        // ahead of the hand-offs; a precise one keeps the order.
        later.setTimerType(Qt::PreciseTimer);
        QSignalSpy due(&later, &QTimer::timeout);
        later.start(state->handOffDelay());
        // Destroyed before the event loop runs again, so both hand-offs are still waiting at this
        // point.
        state.reset();
        // Waiting runs the event loop past the moment the hand-offs were due. There is no value to
        // compare: a hand-off that survived would touch the destroyed state here.
        QVERIFY(due.wait());
    }

    // In select mode a tap toggles and a long press does nothing; leaving select mode clears the selection.
    void selectModeRouting()
    {
        CardsViewModel model;
        CardsScreenState state;
        state.setModel(&model);
        state.toggleSelectMode();
        QVERIFY(model.isSelecting());
        state.rowTapped(card(1, QStringLiteral("K-1")));
        // The long press is on the card just selected. If it were treated as a tap it would
        // unselect the card, and if it opened the action sheet the check on the target card would
        // fail.
        state.rowLongPressed(card(1, QStringLiteral("K-1")));
        QCOMPARE(model.selection(), QSet<QString>{QStringLiteral("K-1")});
        QVERIFY(!state.detailCardValue());
        QVERIFY(!state.actionTargetCard());
        state.toggleSelectMode();
        QVERIFY(!model.isSelecting());
        QVERIFY(model.selection().isEmpty());
        // Entering select mode again starts from nothing, so the old selection is not merely
        // hidden while the mode is off.
        state.toggleSelectMode();
        QCOMPARE(model.selectionCount(), 0);
    }

    // The batch bar stages exactly the selection with an empty value, or refuses an empty one.
    void batchCommandStagesSelection()
    {
        CardsViewModel model;
        ToastCenter toast;
        CardsScreenState state;
        state.setModel(&model);
        ToastCenter::setShared(&toast);
        model.publishCards({card(1, "A"), card(2, "B"), card(3, "C")}, CardStatusCounts{});

        // With nothing selected the command is refused by a toast and nothing is staged, so no
        // confirmation for zero cards can appear.
        state.batchCommand(CardCommand::Delete);
        QVERIFY(!state.hasPendingCommand());
        QCOMPARE(toast.text(), QStringLiteral("请先选择卡密"));
        QCOMPARE(toast.style(), ToastStyle::Info);

        model.setSelection({"A", "C", "B"});
        model.setSearchText(QStringLiteral("zzz")); // the filter does not narrow what a command addresses
        state.setCommandValue(QStringLiteral("old"));
        state.batchCommand(CardCommand::Activate);
        QVERIFY(state.hasPendingCommand());
        // The selection is a set and has no fixed order, so the keys are sorted before they are
        // compared.
        QStringList keys = state.pendingCommandKeys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"A", "B", "C"}));
        QCOMPARE(state.commandValue(), QString());
        QCOMPARE(state.commandAlertMessage(), QStringLiteral("将对 3 张卡密执行「启用卡密」。"));
    }

    void confirmationTexts_data()
    {
        // The command travels as a plain int and is turned back into the enum in the test. An
        // empty placeholder stands for a command that takes no typed value.
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("destructive");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("tint");
        // clang-format off
        QTest::newRow("delete") << int(CardCommand::Delete) << 3 << QStringLiteral("删除后不可恢复，将影响 3 张卡密。") << true << QString() << "coral";
        // The count of 9 does not appear in the expected text: this message and the one for
        // resetting the machine code ignore it.
        QTest::newRow("ban") << int(CardCommand::BanFirstIP) << 9 << QStringLiteral("将把首次 IP 加入租户黑名单。") << true << QString() << "amber";
        QTest::newRow("reset") << int(CardCommand::ResetHWID) << 2 << QStringLiteral("重置后用户下次验证会重新绑定机器码。") << true << QString() << "sky";
        QTest::newRow("activate") << int(CardCommand::Activate) << 3 << QStringLiteral("将对 3 张卡密执行「启用卡密」。") << false << QString() << "mint";
        // It shares its message pattern with activate, yet it is destructive and activate is not,
        // so the flag cannot be derived from the text.
        QTest::newRow("deactivate") << int(CardCommand::Deactivate) << 1 << QStringLiteral("将对 1 张卡密执行「停用卡密」。") << true << QString() << "amber";
        QTest::newRow("remarks") << int(CardCommand::SetRemarks) << 2 << QStringLiteral("将对 2 张卡密执行「批量设置备注」。") << false << QStringLiteral("备注内容（留空则清空）") << "violet";
        QTest::newRow("limit") << int(CardCommand::SetUnbindLimit) << 1 << QStringLiteral("将对 1 张卡密执行「设置解绑上限」。") << false << QStringLiteral("解绑上限（留空=不限）") << "sky";
        QTest::newRow("count") << int(CardCommand::SetUnbindCount) << 1 << QStringLiteral("将对 1 张卡密执行「设置已解绑次数」。") << false << QStringLiteral("已解绑次数") << "sky";
        // clang-format on
    }
    void confirmationTexts()
    {
        QFETCH(int, command);
        QFETCH(int, count);
        QFETCH(QString, message);
        QFETCH(bool, destructive);
        QFETCH(QString, placeholder);
        QFETCH(QString, tint);
        const auto c = CardCommand::Value(command);
        QCOMPARE(CardText::commandMessage(c, count), message);
        QCOMPARE(CardText::commandDestructive(c), destructive);
        QCOMPARE(CardText::commandPlaceholder(c).value_or(QString()), placeholder);
        // The comparison above cannot tell a missing placeholder from an empty one. This one
        // requires that a command without a placeholder returns no value at all.
        QCOMPARE(CardText::commandPlaceholder(c).has_value(), !placeholder.isEmpty());
        QCOMPARE(CardCommand::tintName(c), tint);
    }

    // Copying the shown list: the keys one a line, or a refusal that leaves the pasteboard alone.
    void copyVisibleList()
    {
        CardsViewModel model;
        ToastCenter toast;
        CardsScreenState state;
        state.setModel(&model);
        ToastCenter::setShared(&toast);
        state.copyVisibleList();
        QCOMPARE(toast.text(), QStringLiteral("当前列表为空"));
        QVERIFY(pasted.isEmpty());

        model.publishCards({card(1, "K-1"), card(2, "K-2"), card(3, "X-3")}, CardStatusCounts{});
        // The search hides X-3, so the copy below must hold two keys and the toast must say 2, not
        // 3.
        model.setSearchText(QStringLiteral("k-"));
        state.setShowActions(true);
        state.panelCopy();
        QVERIFY(!state.showActions());
        // The keys follow the shown order, newest first, with a line break between them and none
        // at the end.
        QCOMPARE(pasted, QStringList{QStringLiteral("K-2\nK-1")});
        QCOMPARE(toast.text(), QStringLiteral("已复制 2 条卡密"));
        QCOMPARE(toast.style(), ToastStyle::Success);

        // X-3 is hidden by the search, but the quick action copies the card it was opened on,
        // whatever the list shows.
        state.rowLongPressed(card(3, QStringLiteral("X-3")));
        state.quickCopy();
        QVERIFY(!state.actionTargetCard());
        QCOMPARE(pasted.last(), QStringLiteral("X-3"));
        QCOMPARE(toast.text(), QStringLiteral("卡密已复制"));
    }

    // A confirmed command runs with the typed value and toasts its outcome; a lost sign-in adds no toast.
    void confirmRunsAndToasts()
    {
        // The reply depends on the keys in the body: a command naming K-lost gets a 401, which
        // stands for a lost sign-in, and other commands report one affected card. Requests not
        // named here, such as the reload of the list, get an empty array.
        server->setHandler([](const RecordedRequest &r) {
            if (r.path() == "/admin/card/command")
                return r.body.contains("\"K-lost\"") ? Reply::empty(401)
                                                     : Reply::json(R"({"data":{"affected_count":1}})");
            if (r.path() == "/admin/card/status_counts")
                return Reply::json(R"({"all":1})");
            return Reply::json("[]");
        });
        CardsViewModel model;
        ToastCenter toast;
        CardsScreenState state;
        state.setModel(&model);
        ToastCenter::setShared(&toast);
        state.stageCommand(CardCommand::SetRemarks, {QStringLiteral("K-1")});
        // Typed after staging, because staging clears the value.
        state.setCommandValue(QStringLiteral("渠道A"));
        state.confirmPendingCommand();
        // The pending command is cleared as soon as it is confirmed, while its request is still on
        // its way.
        QVERIFY(!state.hasPendingCommand());
        QCOMPARE(state.commandValue(), QStringLiteral("渠道A")); // kept until the next command is staged
        QVERIFY(eventually([&] { return toast.text() == QStringLiteral("批量设置备注成功，影响 1 张"); }, 5000));
        QCOMPARE(toast.style(), ToastStyle::Info);
        // The command is the first request to reach the server, ahead of the reload, and carries
        // the typed text under "value".
        QVERIFY(server->requests().first().body.contains("\"value\":\"渠道A\""));

        // The marker makes silence visible: a toast shown for the lost sign-in would replace it.
        toast.show(QStringLiteral("marker"), ToastStyle::Success);
        // Created before the command starts, so that its requests are among those waited for.
        const StartedRequests requests(client.get());
        state.stageCommand(CardCommand::Delete, {QStringLiteral("K-lost")});
        state.confirmPendingCommand();
        QVERIFY(eventually([&] { return !model.isWorking(); }, 5000));
        // The marker is checked only after the requests have ended, since an earlier look could
        // miss a toast still to come.
        QVERIFY(requests.waitAllEnded());
        QCOMPARE(toast.text(), QStringLiteral("marker"));
        state.confirmPendingCommand(); // nothing pending: nothing runs
    }

    // The amount is a whole decimal integer of at least 1, read as typed; a custom duration needs a value.
    void generateCanSubmit_data()
    {
        // The sent column is compared only in rows where ok is true; elsewhere its 0 is a filler.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("sent");
        // clang-format off
        QTest::newRow("empty") << QString() << false << qint64(0);
        QTest::newRow("zero") << QStringLiteral("0") << false << qint64(0);
        QTest::newRow("negative") << QStringLiteral("-3") << false << qint64(0);
        // Blanks are not trimmed on either side, so a number with one next to it is refused.
        QTest::newRow("leading blank") << QStringLiteral(" 5") << false << qint64(0);
        QTest::newRow("trailing blank") << QStringLiteral("5 ") << false << qint64(0);
        QTest::newRow("plus") << QStringLiteral("+5") << true << qint64(5);
        // Leading zeros do not switch to octal or make the text invalid: "005" is sent as 5.
        QTest::newRow("zeros") << QStringLiteral("005") << true << qint64(5);
        QTest::newRow("large") << QStringLiteral("100000") << true << qint64(100000);
        // Twenty digits exceed the largest signed 64-bit number, 9223372036854775807. The text is
        // refused, not cut down to that limit.
        QTest::newRow("beyond 64 bits") << QStringLiteral("99999999999999999999") << false << qint64(0);
        QTest::newRow("full-width digit") << QStringLiteral("５") << false << qint64(0);
        // clang-format on
    }
    void generateCanSubmit()
    {
        QFETCH(QString, amount);
        QFETCH(bool, ok);
        QFETCH(qint64, sent);
        CardGenerateForm form;
        // With an instance chosen, the amount alone decides whether the form can be submitted.
        form.setSelectedInstance(3);
        form.setAmountText(amount);
        QCOMPARE(form.canSubmit(), ok);
        if (ok)
            QCOMPARE(form.request().amount, sent);
        // Without an instance the form refuses, even for the rows whose amount is valid.
        form.setSelectedInstance(std::nullopt);
        QVERIFY(!form.canSubmit());
    }

    void durations_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("value");
        // clang-format off
        QTest::newRow("permanent") << int(CardDuration::Permanent) << "permanent" << "";
        // The presets are sent in plain units, so a month goes out as 30 days and a week as 7.
        QTest::newRow("month") << int(CardDuration::Month) << "day" << "30";
        QTest::newRow("week") << int(CardDuration::Week) << "day" << "7";
        QTest::newRow("day") << int(CardDuration::Day) << "day" << "1";
        QTest::newRow("hour8") << int(CardDuration::Hour8) << "hour" << "8";
        // The custom value is sent exactly as typed, here a single blank, with the unit chosen in
        // the form.
        QTest::newRow("custom") << int(CardDuration::Custom) << "hour" << " ";
        // clang-format on
    }
    void durations()
    {
        QFETCH(int, kind);
        QFETCH(QString, unit);
        QFETCH(QString, value);
        CardGenerateForm form;
        form.setSelectedInstance(3);
        // The custom unit is set to hours in all rows, so the month, week and day rows also show
        // that a preset does not pick up the custom unit or value.
        form.setCustomUnit(QStringLiteral("hour"));
        form.setDurationKind(CardDuration::Custom);
        QVERIFY(!form.canSubmit()); // custom without a value
        // One blank is enough to pass, because the value is checked for being empty and is not
        // trimmed.
        form.setCustomValue(QStringLiteral(" "));
        QVERIFY(form.canSubmit());
        form.setDurationKind(CardDuration::Kind(kind));
        form.setPrefix(QStringLiteral(" VIP- "));
        const QMap<QString, QString> fields = form.request().fields();
        QCOMPARE(fields.value("duration_unit"), unit);
        QCOMPARE(fields.value("duration_value"), value);
        QCOMPARE(fields.value("software_id"), QStringLiteral("3"));
        // The prefix keeps its outer blanks as well.
        QCOMPARE(fields.value("prefix"), QStringLiteral(" VIP- "));
        QCOMPARE(form.customValue(), QStringLiteral(" ")); // kept for a later return to custom
    }

    // What the generation sheet shows for each kind of result.
    void generateResults()
    {
        ToastCenter toast;
        CardGenerateForm form;
        ToastCenter::setShared(&toast);
        form.setSelectedInstance(1);
        CardGenerateResult next;
        // The action replaces the real request and reads next by reference, so each round below
        // changes the outcome by assigning to it.
        form.setSubmit([&next](CardGenerateRequest) -> QCoro::Task<CardGenerateResult> { co_return next; });

        next = {{"A", "B", "C"}, std::nullopt};
        runTask(form.generateTask());
        QCOMPARE(form.generated(), (QStringList{"A", "B", "C"}));
        QCOMPARE(toast.text(), QStringLiteral("生成 3 张卡密"));
        form.copyGenerated();
        QCOMPARE(pasted.last(), QStringLiteral("A\nB\nC"));
        QCOMPARE(toast.text(), QStringLiteral("已复制全部卡密"));

        // Neither keys nor an error: the generation counts as done but its keys could not be
        // fetched, which has its own message.
        next = {{}, std::nullopt};
        // Waits before the next write, as the tests here do whenever a form sends again after an
        // earlier request.
        waitOutWriteWindow();
        runTask(form.generateTask());
        QCOMPARE(form.errorMessage(), QStringLiteral("生成已完成但未取回卡密，请关闭后刷新列表确认"));
        // The three keys of the first round stay on the sheet, so an empty result does not take
        // away keys that may not have been copied yet.
        QCOMPARE(form.generated().size(), 3);

        next = {{}, QStringLiteral("数量过多")};
        waitOutWriteWindow();
        runTask(form.generateTask());
        QCOMPARE(form.errorMessage(), QStringLiteral("数量过多"));
        // A result with an error does clear the older keys, unlike the empty result before it.
        QVERIFY(form.generated().isEmpty());
        QVERIFY(!form.isWorking());
    }

    // The instance lookup picks the first instance; a failure shows its text and keeps the list (a lost sign-in
    // ends the session instead: tst_instance_lookups).
    void instanceLookup()
    {
        server->enqueue(Reply::json(R"({"items":[{"id":4,"name":"甲"},{"id":9,"name":"乙"}]})"));
        CardImportForm form;
        runTask(form.loadInstancesTask());
        QCOMPARE(form.instanceCount(), 2);
        // Nothing was selected before, so the first entry of the list is taken.
        QCOMPARE(form.selectedInstance(), std::optional<qint64>(4));
        QCOMPARE(form.selectedInstanceLabel(), QStringLiteral("甲"));

        server->enqueue(Reply::json(R"({"items":[{"id":9,"name":"乙"}]})"));
        runTask(form.loadInstancesTask());
        QCOMPARE(form.selectedInstance(), std::optional<qint64>(4)); // kept, though gone
        // The label is looked up in the current list. Id 4 is no longer in it, so the prompt to
        // choose is shown although the selected id is still set.
        QCOMPARE(form.selectedInstanceLabel(), QStringLiteral("选择实例"));

        server->enqueue(Reply::json(R"({"message":"维护中"})", 503));
        runTask(form.loadInstancesTask());
        QCOMPARE(form.errorMessage(), QStringLiteral("维护中"));
        // The count of 1 comes from the second lookup: the failed one neither empties the list nor
        // changes it.
        QCOMPARE(form.instanceCount(), 1);
    }

    // The import imports what was checked: editing after the check goes back to the check.
    void importChecksWhatItImports()
    {
        ToastCenter toast;
        CardImportForm form;
        ToastCenter::setShared(&toast);
        QSignalSpy finished(&form, &CardImportForm::finished);
        QList<CardImportRequest> confirmed;
        // Both outcomes are captured by reference, so assigning to them later changes what the
        // next check or import returns.
        CardPreviewResult preview{QStringLiteral("待导入 2 条卡密"), std::nullopt};
        CardImportResult outcome{false, QStringLiteral("重复的卡密")};
        form.setPreviewAction([&](CardImportRequest) -> QCoro::Task<CardPreviewResult> { co_return preview; });
        form.setConfirmAction([&](CardImportRequest r) -> QCoro::Task<CardImportResult> {
            confirmed.append(r);
            co_return outcome;
        });

        form.setSelectedInstance(2);
        // Text made of blanks, tabs and line breaks alone counts as no keys.
        form.setKeysText(QStringLiteral(" \n\t "));
        QVERIFY(!form.canSubmit());
        form.setKeysText(QStringLiteral("A, B\nC"));
        form.setDurationKind(CardDuration::Custom); // a custom duration without a value still passes
        QVERIFY(form.canSubmit());
        runTask(form.previewTask());
        QCOMPARE(form.previewText(), QStringLiteral("待导入 2 条卡密"));

        form.setKeysText(QStringLiteral("A, B\nC\nD"));
        // Any verdict belongs to the exact text that was checked, so adding one key discards it.
        QVERIFY(!form.hasPreview());
        runTask(form.confirmTask()); // no verdict for this text: nothing is sent
        QVERIFY(confirmed.isEmpty());

        waitOutWriteWindow();
        runTask(form.previewTask());
        runTask(form.confirmTask());
        QCOMPARE(confirmed.size(), 1);
        // The text is passed on as typed, with its mix of comma and line break; the form does not
        // normalise it.
        QCOMPARE(confirmed.first().keysText, QStringLiteral("A, B\nC\nD"));
        QCOMPARE(confirmed.first().durationUnit, QStringLiteral("day"));
        QCOMPARE(confirmed.first().durationValue, QString());
        // A refused import is reported twice, on the sheet and as a toast.
        QCOMPARE(form.errorMessage(), QStringLiteral("重复的卡密"));
        QCOMPARE(toast.text(), QStringLiteral("重复的卡密"));
        QCOMPARE(toast.style(), ToastStyle::Error);
        // The verdict survives a refused import, which is why the second confirm below can run
        // without a new check.
        QVERIFY(form.hasPreview());
        QCOMPARE(finished.count(), 0);

        outcome = {true, QStringLiteral("已导入卡密")};
        waitOutWriteWindow();
        runTask(form.confirmTask());
        // The finished signal comes with a successful import alone, so the refused one before it
        // did not add to the count.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(toast.style(), ToastStyle::Success);

        preview = {QString(), QStringLiteral("格式不对")};
        // Leaves the checked state first, so the failed check below starts from the editing step
        // and must not bring a verdict back.
        form.reEdit();
        waitOutWriteWindow();
        runTask(form.previewTask());
        QVERIFY(!form.hasPreview());
        QCOMPARE(form.errorMessage(), QStringLiteral("格式不对"));
    }

    // A request of an earlier opening changes nothing on the reopened sheet, but still says how it ended.
    void resetDropsOlderResults_data()
    {
        QTest::addColumn<CardGenerateResult>("result");
        QTest::addColumn<QString>("toastText");
        // The style is stored as an int, like the other enum columns, and the test converts the
        // actual style to match.
        QTest::addColumn<int>("toastStyle");
        // clang-format off
        QTest::newRow("keys") << CardGenerateResult{{"OLD1", "OLD2"}, std::nullopt} << QStringLiteral("生成 2 张卡密")
                              << int(ToastStyle::Success);
        QTest::newRow("error") << CardGenerateResult{{}, QStringLiteral("生成失败")} << QStringLiteral("生成失败")
                               << int(ToastStyle::Error);
        // clang-format on
    }

    void resetDropsOlderResults()
    {
        QFETCH(CardGenerateResult, result);
        QFETCH(QString, toastText);
        QFETCH(int, toastStyle);
        CardGenerateForm form;
        ToastCenter toast;
        ToastCenter::setShared(&toast);
        form.setSelectedInstance(1);
        form.setSubmit([result](CardGenerateRequest) -> QCoro::Task<CardGenerateResult> {
            // The pause holds the result back, so the reset below happens while the request is
            // still running.
            co_await QCoro::sleepFor(std::chrono::milliseconds(30));
            co_return result;
        });
        // A QCoro task starts at once and runs to its first suspension, so the request is already
        // under way when this call returns.
        QCoro::Task<> running = form.generateTask();
        form.reset();
        // A task can be moved but not copied. Running it to its end delivers the old result to a
        // form that has been reset.
        runTask(std::move(running));
        QVERIFY(form.generated().isEmpty());
        // The working mark must not stay on because of the request that the reset left behind.
        QVERIFY(!form.isWorking());
        QVERIFY(form.errorMessage().isEmpty());
        // The reset puts the amount back to its starting value of 1.
        QCOMPARE(form.amountText(), QStringLiteral("1"));
        // The toast is the one trace the old request leaves, so its keys or its error are still
        // reported to the user.
        QCOMPARE(toast.text(), toastText);
        QCOMPARE(int(toast.style()), toastStyle);
    }
};

// Unlike the row tests, this one runs with the application object that QTEST_MAIN picks for the Qt
// modules in use.
QTEST_MAIN(TestCardsScreen)
#include "tst_cards_screen.moc"
