/*
 * Runs the security center's model against a local server whose two replies each test sets
 * beforehand. The server reads those replies when a request arrives, so a test can assign a new
 * one between loads and drive the same model through success, denial and failure. A fresh server,
 * client and pair of replies are made for each test, and the client is shared before a model
 * starts loading. The posture and reason bar tests need no request: they hand JSON straight to the
 * model.
 */
#include "APIClient.h"
#include "Notifications.h"
#include "RunTask.h"
#include "SecurityCenterViewModel.h"
#include "TlsTestServer.h"
#include "tst_security_replies.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The reasons go in last, so a percent sign followed by a digit inside them is not taken for a
// placeholder. incidents_7d stays at 9, apart from the default window of 5, so mixing up the two
// counts would show.
QByteArray summaryBody(int window = 5, int critical = 0, int hours = 24, const QByteArray &reasons = "[]")
{
    return QStringLiteral(R"({"code": 0, "data": {"banned_ips": 3, "banned_hwids": 2, "banned_cards": 1,
        "incidents_window": %1, "incidents_critical": %2, "incidents_7d": 9, "window_hours": %3,
        "top_reasons": %4, "recent": []}})")
        .arg(window)
        .arg(critical)
        .arg(hours)
        .arg(QString::fromUtf8(reasons))
        .toUtf8();
}

// Items are numbered from 1: pageBody(2) holds ids 1 and 2 with the codes r1 and r2. The total
// stays 999 whatever the number of items, so the row counts checked below can only come from the
// items themselves.
QByteArray pageBody(int items)
{
    QByteArray list;
    for (int i = 0; i < items; ++i) {
        // A comma goes before every item but the first, which leaves a valid empty array for zero
        // items.
        if (i)
            list += ',';
        list += QStringLiteral(R"({"id": %1, "reason_code": "r%1", "severity": "high", "ip": "1.1.1.%1"})")
                    .arg(i + 1)
                    .toUtf8();
    }
    return R"({"code": 0, "data": {"total": 999, "page": 1, "size": 20, "items": [)" + list + "]}}";
}

} // namespace

/// The security tab's model against the scripted server: one load of two requests, the denied state, and
/// what a failure keeps.
class TestSecurityViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<TlsTestServer> m_server;
    std::unique_ptr<APIClient> m_client;
    // The server's handler holds the addresses of these two members. Assigning to one changes the
    // next answer; the members must stay in place while the server runs.
    Reply m_summary;
    Reply m_page;

    // The request targets with their query strings, sorted because the two requests of a load may
    // arrive in either order.
    QList<QByteArray> targets() const
    {
        QList<QByteArray> list;
        for (const RecordedRequest &r : m_server->requests())
            list.append(r.target);
        std::sort(list.begin(), list.end());
        return list;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so no reply or
    // request count carries over.
    void init()
    {
        m_server = std::make_unique<TlsTestServer>();
        QVERIFY2(m_server->isReady(), qPrintable(m_server->errorText()));
        m_client = std::make_unique<APIClient>(testSettings(*m_server));
        // The models below are built without a client argument, so the shared pointer is what
        // leads them to this server. Ownership stays with m_client.
        APIClient::setShared(m_client.get());
        m_summary = Reply::json(summaryBody());
        m_page = Reply::json(pageBody(3));
        serveSecurityReads(*m_server, &m_summary, &m_page);
    }

    void cleanup()
    {
        // The shared pointer is cleared first, since it would dangle once the client is gone; the
        // client then goes before the server it talks to.
        APIClient::setShared(nullptr);
        m_client.reset();
        m_server.reset();
    }

    void loadsBothAndKeepsEveryItem()
    {
        // 25 items against a requested size of 20 and a reported total of 999: the list must hold
        // 25, neither cut to the page size nor padded.
        m_page = Reply::json(pageBody(25)); // more than the page size: kept as sent
        SecurityCenterViewModel model;
        QVERIFY(!model.hasSnapshot());
        runTask(model.load());
        QCOMPARE(targets(),
                 (QList<QByteArray>{"/admin/ban_center/data?hours=24", "/admin/ban_center/incidents?page=1&size=20"}));
        QVERIFY(model.hasLoadedOnce());
        QVERIFY(!model.permissionDenied());
        QCOMPARE(model.snapshot()->bannedIPs, 3);
        QCOMPARE(model.incidents()->rowCount(), 25);
        const QModelIndex first = model.incidents()->index(0);
        // The items carry a reason code but no label, so the title falls back to the code.
        QCOMPARE(first.data(SecurityIncidentListModel::TitleRole).toString(), QStringLiteral("r1"));
        QCOMPARE(first.data(SecurityIncidentListModel::SeverityLabelRole).toString(), QStringLiteral("高"));
        QCOMPARE(first.data(SecurityIncidentListModel::MachineTextRole).toString(), QStringLiteral("1.1.1.1"));
        QCOMPARE(model.incidents()->index(24).data(SecurityIncidentListModel::RowIdRole).toLongLong(), 25);
    }

    void secondLoadWhileOneRunsSendsNothing()
    {
        // The delay keeps the first load in flight while the second one is asked for.
        m_summary = Reply::json(summaryBody()).after(300);
        SecurityCenterViewModel model;
        // A QCoro task starts running when it is called, so the loading flag is already up on the
        // next line, before anything waits for it.
        QCoro::Task<> first = model.load();
        QVERIFY(model.isLoading());
        // Attached after the first load has raised the flag. A count of zero therefore shows both
        // that the second call left the flag alone and that it returned while the first was still
        // running.
        QSignalSpy loading(&model, &LoadableViewModel::isLoadingChanged);
        runTask(model.load());
        QCOMPARE(loading.count(), 0);
        runTask(std::move(first));
        // Two requests are one load's worth; a second load that got through would make four.
        QCOMPARE(m_server->requestCount(), 2);
    }

    // 403 of either request is the denied state: counted as loaded, no error, earlier data kept.
    void forbiddenIsItsOwnState_data()
    {
        QTest::addColumn<bool>("summaryForbidden");
        // clang-format off
        QTest::newRow("summary 403") << true;
        // Here the summary itself succeeds, yet the model must not show it: one refused request
        // withholds the data of both.
        QTest::newRow("incidents 403, summary dropped") << false;
        // clang-format on
    }

    void forbiddenIsItsOwnState()
    {
        QFETCH(bool, summaryForbidden);
        const Reply forbidden = Reply::json(R"({"msg": "无权查看安全事件"})", 403);
        (summaryForbidden ? m_summary : m_page) = forbidden;
        SecurityCenterViewModel model;
        runTask(model.load());
        QVERIFY(model.permissionDenied());
        QVERIFY(model.hasLoadedOnce());
        QCOMPARE(model.errorMessage(), QString());
        QVERIFY(!model.hasSnapshot());
        QCOMPARE(model.incidents()->rowCount(), 0);
        // Without a snapshot the subtitle is a fixed text with no counts in it.
        QCOMPARE(model.subtitle(), QStringLiteral("实时防护 · 账号与实例安全"));
    }

    // The steps build on one another in a single model, so their order matters: data, denial over
    // that data, another failure on top, then recovery.
    void deniedThenOtherFailureThenSuccess()
    {
        SecurityCenterViewModel model;
        runTask(model.load());
        QCOMPARE(model.incidents()->rowCount(), 3);

        // The empty body shows that the status alone leads to the denied state, with no message
        // needed.
        m_page = Reply::json("{}", 403); // after data: denied, data kept underneath
        runTask(model.load());
        QVERIFY(model.permissionDenied());
        QCOMPARE(model.incidents()->rowCount(), 3);

        m_page = Reply::json(R"({"msg": "服务繁忙"})", 500); // another failure keeps the denied state
        runTask(model.load());
        QVERIFY(model.permissionDenied());
        // The denied state and an error message can stand together; the success below must clear
        // both.
        QCOMPARE(model.errorMessage(), QStringLiteral("服务繁忙"));

        m_page = Reply::json(pageBody(1));
        runTask(model.load());
        QVERIFY(!model.permissionDenied());
        QCOMPARE(model.errorMessage(), QString());
        QCOMPARE(model.incidents()->rowCount(), 1);
    }

    void failingRefreshKeepsData()
    {
        SecurityCenterViewModel model;
        runTask(model.load());
        m_summary = Reply::html("<html><body>维护中</body></html>"); // a page, not data
        runTask(model.load());
        // Only part of the message is compared, which leaves the text around it free to change.
        QVERIFY(model.errorMessage().contains(QStringLiteral("返回的是网页而不是数据")));
        QCOMPARE(model.snapshot()->bannedIPs, 3);
        QCOMPARE(model.incidents()->rowCount(), 3);
        QVERIFY(!model.permissionDenied());
    }

    // When both requests fail, the summary's failure decides the outcome. The 403 for the
    // incidents then neither sets the denied state nor counts as loaded, unlike in
    // forbiddenIsItsOwnState.
    void summaryErrorWinsOverIncidentError()
    {
        m_summary = Reply::json(R"({"msg": "summary down"})", 502);
        m_page = Reply::json(R"({"msg": "no"})", 403);
        SecurityCenterViewModel model;
        runTask(model.load());
        QCOMPARE(model.errorMessage(), QStringLiteral("summary down"));
        QVERIFY(!model.permissionDenied());
        QVERIFY(!model.hasLoadedOnce());
    }

    // A failed summary ends the incident request instead of waiting for it.
    void failedSummaryEndsTheIncidentRequest()
    {
        m_summary = Reply::json(R"({"msg": "summary down"})", 502);
        // This reply never completes, so a load that waited for both requests could not come back
        // with the summary's error.
        m_page = Reply::hang();
        SecurityCenterViewModel model;
        runTask(model.load(), 5000);
        QCOMPARE(model.errorMessage(), QStringLiteral("summary down"));
        QVERIFY(!model.isLoading());
    }

    void brokenEnvelopeFailsTheLoad()
    {
        // The code is the string "0" instead of a number, which the strict envelope refuses. The
        // summary was fine, but hasSnapshot stays false below: nothing is shown until both replies
        // have decoded.
        m_page = Reply::json(R"({"code": "0", "data": {"items": []}})");
        SecurityCenterViewModel model;
        runTask(model.load());
        QVERIFY(model.errorMessage().startsWith(QStringLiteral("数据解析失败：")));
        QVERIFY(!model.hasLoadedOnce());
        QVERIFY(!model.hasSnapshot());
    }

    void lostSignInOnFirstLoad()
    {
        m_summary = Reply::empty(401);
        // The notifier is one object for the whole process, so the spy must exist before the load
        // and counts from here on. The lost sign-in is reported through this signal once, and the
        // model's own error message stays empty.
        QSignalSpy expired(&Notifications::instance(), &Notifications::sessionExpired);
        SecurityCenterViewModel model;
        runTask(model.load());
        QCOMPARE(expired.count(), 1);
        QVERIFY(!model.hasLoadedOnce());
        QCOMPARE(model.errorMessage(), QString());
    }

    // There is nothing to compare: the test passes when the task runs to its end although its
    // model is gone. The delayed reply makes sure the model is destroyed while the request is
    // still open.
    void destroyedMidLoad()
    {
        m_summary = Reply::json(summaryBody()).after(200);
        auto model = std::make_unique<SecurityCenterViewModel>();
        QCoro::Task<> task = model->load();
        model.reset();
        runTask(std::move(task));
    }

    // A reload changes the rows that changed, matched by incident id and reason code: no reset, so the
    // list keeps its place.
    void reloadKeepsThePlace()
    {
        m_summary = Reply::json(
            summaryBody(5, 0, 24, R"([{"reason_code":"a","count":10},{"reason_code":"b","count":5}])"));
        SecurityCenterViewModel model;
        // The testers watch both lists from before the first load and report a failure when a
        // change breaks the item model rules, such as rows that appear without the matching
        // signals.
        QAbstractItemModelTester incidentsTester(model.incidents(),
                                                 QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester reasonsTester(model.reasons(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        runTask(model.load());
        QCOMPARE(model.incidents()->rowCount(), 3);

        // These spies are made after the first load, so they count only what the reload does.
        QSignalSpy incidentResets(model.incidents(), &QAbstractItemModel::modelReset);
        QSignalSpy incidentInserts(model.incidents(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reasonResets(model.reasons(), &QAbstractItemModel::modelReset);
        QSignalSpy reasonInserts(model.reasons(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reasonChanges(model.reasons(), &QAbstractItemModel::dataChanged);
        m_summary = Reply::json(summaryBody(
            5, 0, 24,
            R"([{"reason_code":"c","count":20},{"reason_code":"a","count":10},{"reason_code":"b","count":5}])"));
        // Ids 1 to 3 return unchanged and 4 and 5 are new, so one insertion starting at row 3 is
        // expected.
        m_page = Reply::json(pageBody(5));
        runTask(model.load());
        QCOMPARE(incidentResets.count(), 0);
        QCOMPARE(incidentInserts.count(), 1);
        // The arguments of rowsInserted are parent, first and last; index 1 is the first new row.
        QCOMPARE(incidentInserts.first().at(1).toInt(), 3);
        QCOMPARE(model.incidents()->rowCount(), 5);
        QCOMPARE(reasonResets.count(), 0);
        QCOMPARE(reasonInserts.count(), 1);
        QCOMPARE(reasonInserts.first().at(1).toInt(), 0);
        // The new largest count rescales the bars of the entries that stayed.
        QVERIFY(!reasonChanges.isEmpty());
        QList<double> shares;
        for (int row = 0; row < model.reasons()->rowCount(); ++row)
            shares.append(model.reasons()->index(row).data(SecurityReasonListModel::ShareRole).toDouble());
        // A share is the count divided by the largest one. With c at 20 on top, a falls from 10/10
        // to 10/20 and b from 5/10 to 5/20.
        QCOMPARE(shares, (QList<double>{1.0, 0.5, 0.25}));
    }

    // The subtitle, the posture and the pill from the summary alone.
    void postureAndSubtitle_data()
    {
        // Three rules overlap in these rows. The title and tone look at the critical count first,
        // then at a window above zero. The subtitle reports quiet only for a window of exactly
        // zero. The hours appear as sent for 72, while 0 and 12 both read as 24.
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("critical");
        QTest::addColumn<int>("hours");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("pill");
        // clang-format off
        QTest::newRow("quiet") << 0 << 0 << 24 << "近 24 小时无异常" << "运行正常"
                               << "近 24 小时没有检测到调试、注入或异常验证行为。" << "mint" << "无高风险";
        QTest::newRow("five, none critical") << 5 << 0 << 0 << "近 24 小时 5 条防护事件" << "需要关注"
                                             << "有 5 条防护事件，均为中低风险或已自动处置。" << "amber" << "无高风险";
        QTest::newRow("critical, 72 hours") << 7 << 2 << 72 << "近 72 小时 7 条防护事件" << "有高风险事件"
                                            << "近 72 小时检测到 2 条高危事件，建议核对对应卡密与设备。" << "coral"
                                            << "2 条高风险";
        // The texts come from different counts, so a quiet subtitle can stand beside a high risk
        // title.
        QTest::newRow("critical but window 0") << 0 << 3 << 12 << "近 24 小时无异常" << "有高风险事件"
                                               << "近 24 小时检测到 3 条高危事件，建议核对对应卡密与设备。" << "coral"
                                               << "3 条高风险";
        // A negative window is not zero, so the subtitle prints it; it is not above zero either,
        // so the posture stays normal.
        QTest::newRow("negative window") << -2 << 0 << 24 << "近 24 小时 -2 条防护事件" << "运行正常"
                                         << "近 24 小时没有检测到调试、注入或异常验证行为。" << "mint" << "无高风险";
        // clang-format on
    }

    void postureAndSubtitle()
    {
        QFETCH(int, window);
        QFETCH(int, critical);
        QFETCH(int, hours);
        SecurityCenterViewModel model;
        // Shows the two replies directly and synchronously, so the values can be read on the next
        // line without running a task.
        model.showReplies(QJsonDocument::fromJson(summaryBody(window, critical, hours)).object(),
                          QJsonDocument::fromJson(pageBody(0)).object());
        // QTEST fetches the expected value from the named column itself, so these columns need no
        // QFETCH.
        QTEST(model.subtitle(), "subtitle");
        QTEST(model.postureTitle(), "title");
        QTEST(model.postureDetail(), "detail");
        QTEST(model.postureTone(), "tone");
        QTEST(model.riskPillText(), "pill");
    }

    void placeholdersBeforeData()
    {
        SecurityCenterViewModel model;
        QCOMPARE(model.postureTitle(), QStringLiteral("正在获取安全态势"));
        QCOMPARE(model.postureDetail(), QStringLiteral("读取中…"));
        QCOMPARE(model.postureIcon(), QStringLiteral("shield"));
        // The pill reads the same before data as with no critical incidents, so it alone does not
        // tell whether a load has happened.
        QCOMPARE(model.riskPillText(), QStringLiteral("无高风险"));
        // With no snapshot to give, snapshotOrEmpty returns one whose counts are zero.
        QCOMPARE(model.snapshotOrEmpty().bannedIPs, 0);
    }

    void reasonBars_data()
    {
        QTest::addColumn<QByteArray>("reasons");
        QTest::addColumn<QList<double>>("shares");
        // clang-format off
        QTest::newRow("10, 5, 0") << QByteArray(R"([{"reason_code":"a","count":10},{"reason_code":"b","count":5},{"reason_code":"c","count":0}])")
                                  << QList<double>{1.0, 0.5, 0.0};
        QTest::newRow("all ones") << QByteArray(R"([{"reason_code":"a","count":1},{"reason_code":"b","count":1}])")
                                  << QList<double>{1.0, 1.0};
        // No count is above zero, so there is no largest value to divide by. The shares are then
        // 0, also for the -4, and a bar does not get a negative length.
        QTest::newRow("all zero or less") << QByteArray(R"([{"reason_code":"a","count":0},{"reason_code":"b","count":-4}])")
                                          << QList<double>{0.0, 0.0};
        // clang-format on
    }

    void reasonBars()
    {
        QFETCH(QByteArray, reasons);
        QFETCH(QList<double>, shares);
        SecurityCenterViewModel model;
        model.showReplies(QJsonDocument::fromJson(summaryBody(1, 0, 24, reasons)).object(),
                          QJsonDocument::fromJson(pageBody(0)).object());
        // Read in row order, which must match the order of the reasons in the reply.
        QList<double> got;
        for (int row = 0; row < model.reasons()->rowCount(); ++row)
            got.append(model.reasons()->index(row).data(SecurityReasonListModel::ShareRole).toDouble());
        QCOMPARE(got, shares);
    }
};

QTEST_GUILESS_MAIN(TestSecurityViewModel)
#include "tst_security_viewmodel.moc"
