/*
 * Drives the dashboard screen in a real window while its model sends requests to a scripted TLS
 * server. init() builds the server, the app and the toast record for each test; the handler reads
 * the reply members when a request arrives, so assigning to them changes the next answer. A test
 * shows the view, invokes tabBecameCurrent to start the load, then finds items by object name and
 * taps them. Asynchronous results are checked with the QTRY_ macros, which run the event loop
 * until the condition holds or time is up.
 */
#include "APIClient.h"
#include "AdminOpsSection.h"
#include "AppTab.h"
#include "DashboardActions.h"
#include "DashboardViewModel.h"
#include "QuickFind.h"
#include "ScreenHarness.h"
#include "RunTask.h"
#include "ToastCenter.h"
#include "VantrelAdminApp.h"
#include "tst_dashboard_replies.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

// Lets a Reply travel in a QVariant, which the Reply column of the update-check table and its
// QFETCH need.
Q_DECLARE_METATYPE(Reply)

namespace {

Settings settingsFor(const TlsTestServer &server)
{
    Settings s = testSettings(server);
    // A new UUID on each call gives each test a keychain service of its own, so nothing stored by
    // one test is found by the next or by a run in parallel.
    s.keychainService = QStringLiteral("com.vantrel.test.dashboard.")
                        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Pinned, because the footer and the up-to-date toast are compared with v1.8.1 word for word.
    s.appVersion = QStringLiteral("1.8.1");
    return s;
}

using screenharness::textOf;

} // namespace

/// The real dashboard screen with its real model against the scripted server: what it shows in each state,
/// where its actions lead, the two sheets and the two session actions.
class TestDashboardView : public screenharness::ScreenTest
{
    Q_OBJECT

    QMap<QByteArray, Reply> m_replies;
    Reply m_updateReply;
    Reply m_logoutReply;

    QQuickItem *view() const { return quickfind::item(window(), QStringLiteral("dashboardView")); }
    // Usable only after show(), since it goes through the view found in the window.
    DashboardViewModel *model() const { return view()->property("model").value<DashboardViewModel *>(); }
    // The numbers of the tabs the view has asked for, oldest first, read from the list that the
    // window in show() keeps.
    QList<int> tabsAsked() const
    {
        QList<int> tabs;
        for (const QVariant &v : m_window->property("tabs").toList())
            tabs.append(v.toInt());
        return tabs;
    }

    // Shows the view without starting a load, so a test can look at the initial state first.
    void show()
    {
        QString error;
        // Each goToTab signal adds its tab to the window's list, and no shell acts on it. The
        // width of 390 matters to operationsCenterOpensAtItsSection, which taps at x = 195, the
        // middle, near the top edge.
        m_window = screenharness::showWindow(m_engine, R"(
                property var tabs: []
                DashboardView {
                    anchors.fill: parent
                    onGoToTab: (tab) => tabs = tabs.concat([tab])
                })",
                                             QSize(390, 844), &error);
        // A failure returns from this helper only, not from the test that called it. Callers
        // therefore ask currentTestFailed() before they touch the window.
        QVERIFY2(m_window, qPrintable(error));
    }

    /// The shell shows the tab and waits until the load has ended.
    void showAndLoad()
    {
        show();
        if (QTest::currentTestFailed())
            return;
        // The wait below relies on the load starting within this call; if it started later,
        // !isLoading() would hold at once and the test would go on too early.
        QMetaObject::invokeMethod(view(), "tabBecameCurrent");
        QTRY_VERIFY(!model()->isLoading());
    }

    /// The screen a sheet's loader holds, or null while the sheet is closed.
    QQuickItem *sheetScreen(const char *loader) const
    {
        // Null when the loader is not found and also when it holds no item, so one check serves to
        // wait for a sheet to open and, negated, for it to close.
        QQuickItem *item = quickfind::item(window(), QString::fromLatin1(loader));
        return item ? item->property("item").value<QQuickItem *>() : nullptr;
    }

    /// Scrolls the item into view, then taps it.
    void tap(QQuickItem *target)
    {
        QQuickItem *scroll = find(QStringLiteral("dashboardScroll"));
        // Mapped into the content item instead of the window, the position stays the same however
        // far the view is already scrolled.
        const QPointF inContent = target->mapToItem(scroll->property("contentItem").value<QQuickItem *>(),
                                                    QPointF(0, 0));
        // Leaves 200 pixels above the target without going beyond the top: y = 900 scrolls to 700,
        // y = 120 to 0.
        scroll->setProperty("contentY", qMax(0.0, inContent.y() - 200));
        quickfind::click(target);
    }

    /// The text a FigureText draws, which is cut when it cannot shrink far enough.
    static QQuickItem *figureOf(QQuickItem *figureText)
    {
        // Takes the first child as the drawn text, so a FigureText must keep that item first. A
        // null or childless item gives null.
        const QList<QQuickItem *> children = figureText ? figureText->childItems() : QList<QQuickItem *>();
        return children.isEmpty() ? nullptr : children.first();
    }

    /// A tap on an IconAction's button.
    static void pressIcon(QQuickItem *action)
    {
        // On a null action the macro marks the test as failed and returns, so the lookup below is
        // not reached.
        QVERIFY(action);
        quickfind::click(quickfind::item(action, QStringLiteral("iconButton")));
    }

    // The object name of a button ends in its title, so changing a title in DashboardFigures
    // breaks the lookup here as well.
    void clickAction(const QString &title)
    {
        QQuickItem *button = find(QStringLiteral("dashboardAction-") + title);
        QVERIFY2(button, qPrintable(title));
        tap(button);
    }

private Q_SLOTS:
    // Qt Test calls this before each test and each data row, so replies changed by one test do not
    // reach the next. The server has to exist before the app, whose settings are made from it.
    void init()
    {
        m_server = std::make_unique<TlsTestServer>();
        QVERIFY2(m_server->isReady(), qPrintable(m_server->errorText()));
        m_replies = dashboardReplies(1);
        m_updateReply = Reply::json(R"({"has_update": false})");
        m_logoutReply = Reply::redirect("/admin/login");
        // The update reply is delayed on a copy, which leaves time to see the busy footer while
        // the member stays as the test set it. A path without a script is answered with 500 and
        // the text "unscripted", which makes a stray request easy to recognise.
        m_server->setHandler([this](const RecordedRequest &request) {
            if (request.path() == "/api/desktop/check-update")
                return Reply(m_updateReply).after(200);
            if (request.path() == "/admin/logout")
                return m_logoutReply;
            return m_replies.value(request.path(), Reply::json(R"({"msg": "unscripted"})", 500));
        });
        // Preferences go to a new .ini file in the temporary directory, so no setting carries over
        // between tests.
        m_app = std::make_unique<VantrelAdminApp>(
            settingsFor(*m_server), UserDefaults(m_dir.filePath(QUuid::createUuid().toString() + ".ini")));
        // Needed because Qt Test runs all tests on one object, whose members outlive each test.
        m_toasts.clear();
        // Entries are recorded as style number, colon and message, the form the tests compare
        // with.
        screenharness::recordToasts(m_app->toast(), &m_toasts);
        // Sets the phase directly instead of signing in over the network, so the request count is
        // still 0 when a test begins.
        m_app->session()->setPhase(SessionStore::Phase::SignedIn);
    }

    // Qt Test also calls this after a test that failed or returned part-way.
    void cleanup() { tearDown(); }

    void loadingThenFigures()
    {
        // The delay keeps the load open long enough for the loading view to be caught. It is set
        // on the stored replies before tabBecameCurrent sends the requests.
        for (Reply &reply : m_replies)
            reply.after(300);
        show();
        if (QTest::currentTestFailed())
            return;
        // Before the first show nothing loads and the cards show the initial values.
        QCOMPARE(m_server->requestCount(), 0);
        QCOMPARE(textOf(find("subscriptionTitle")), QStringLiteral("-"));
        QCOMPARE(textOf(find("subscriptionPill")), QStringLiteral("已到期"));
        QCOMPARE(textOf(find("scaffoldTitle")), QStringLiteral("数据面板"));
        QVERIFY(find("scaffoldRefresh") && find("scaffoldSignOut"));

        QMetaObject::invokeMethod(view(), "tabBecameCurrent");
        QTRY_VERIFY(find("dashboardLoading"));
        QCOMPARE(textOf(find("loadingText")), QStringLiteral("正在拉取面板数据"));
        // Loading view and cards exclude each other during the first load; once there are figures,
        // a refresh keeps the cards, as errorViewAndRetry checks.
        QVERIFY(!find("dashboardCards"));
        QTRY_VERIFY(find("dashboardCards"));
        QVERIFY(!find("dashboardLoading"));

        QCOMPARE(textOf(find("subscriptionTitle")), QStringLiteral("年卡订阅"));
        QCOMPARE(textOf(find("subscriptionDays")), QStringLiteral("1"));
        QCOMPARE(textOf(find("subscriptionPill")), QStringLiteral("有效"));
        // Only the date is compared, so the test does not depend on how the time after it is
        // written.
        QVERIFY(textOf(find("subscriptionExpiry")).startsWith(QStringLiteral("2027-01-01")));
        // The figures come from dashboardReplies(1): a 6 followed by 1 is 61, total_cards is 11 in
        // the same way, and 1 unused card of a total of 1 makes 100.0%.
        QCOMPARE(textOf(quickfind::item(find("todayAccessCard"), "highlightValue")), QStringLiteral("61"));
        QCOMPARE(textOf(quickfind::item(find("todayAccessCard"), "highlightCaption")),
                 QStringLiteral("累计卡密 11 张 · 实例 4 个"));
        QCOMPARE(textOf(quickfind::item(find("onlineCardsTile"), "statValue")), QStringLiteral("3"));
        QCOMPARE(textOf(quickfind::item(find("totalUsersTile"), "statLabel")), QStringLiteral("用户总数"));
        QCOMPARE(textOf(quickfind::item(find("statusRow-unused"), "statusPercent")), QStringLiteral("100.0%"));
        QCOMPARE(textOf(quickfind::item(find("statusRow-banned"), "statusCount")), QStringLiteral("4"));
        QCOMPARE(textOf(find("feedbackText")), QStringLiteral("有 1 条未读反馈待处理"));
        // The replies carry the default role, vendor, for which the superadmin card must not
        // exist.
        QVERIFY(!find("superadminCard"));
        QCOMPARE(textOf(find("versionFooterText")), QStringLiteral("v1.8.1 · 检查更新"));

        // Shown again after a success: no second load (one would have started at once).
        QMetaObject::invokeMethod(view(), "tabBecameCurrent");
        QVERIFY(!model()->isLoading());
        // One request for each of the five paths, and none added by the second tabBecameCurrent.
        QCOMPARE(m_server->requestCount(), 5);
    }

    // Left for another tab while its first load hangs: the load ends, and selecting the tab again loads anew.
    void leavingTheTabMidLoadAbandonsIt()
    {
        for (Reply &reply : m_replies)
            reply = Reply::hang();
        show();
        if (QTest::currentTestFailed())
            return;
        QMetaObject::invokeMethod(view(), "tabBecameCurrent");
        // Waits until the server has the five requests, so the tab is left during a load that is
        // truly under way.
        QVERIFY(m_server->waitForRequests(5));
        QVERIFY(model()->isLoading());
        QMetaObject::invokeMethod(view(), "tabLeft");
        QTRY_VERIFY(!model()->isLoading());
        // An abandoned load counts neither as a success nor as a failure. Because hasLoadedOnce
        // stays false, the next selection loads again, and no error is left to show.
        QVERIFY(!model()->hasLoadedOnce());
        QCOMPARE(model()->errorMessage(), QString());

        m_replies = dashboardReplies(1);
        QMetaObject::invokeMethod(view(), "tabBecameCurrent");
        QTRY_VERIFY(find("dashboardCards"));
        // Five hung requests plus five answered ones: the second selection sent the full set
        // again.
        QCOMPARE(m_server->requestCount(), 10);
    }

    // Before any success the error view shows and its retry loads; after one, a failure leaves the cards.
    void errorViewAndRetry()
    {
        // One failed reply of the five is enough to fail the first load, and its msg becomes the
        // text of the error view.
        m_replies.insert(DashboardViewModel::StatsPath, Reply::json(R"({"msg": "统计服务不可用"})", 500));
        showAndLoad();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(find("dashboardError"));
        QCOMPARE(textOf(find("errorMessage")), QStringLiteral("统计服务不可用"));
        QVERIFY(!find("dashboardCards"));

        // Another n and another role, so the 62 and the superadmin card seen below can only come
        // from the retry.
        m_replies = dashboardReplies(2, "superadmin");
        QVERIFY(quickfind::pressable(quickfind::item(find("retryButton"), "ghostButton")));
        quickfind::click(quickfind::item(find("retryButton"), "ghostButton"));
        QTRY_VERIFY(find("dashboardCards"));
        QVERIFY(!find("dashboardError"));
        QVERIFY(find("superadminCard"));
        QCOMPARE(textOf(quickfind::item(find("todayAccessCard"), "highlightValue")), QStringLiteral("62"));

        // The refresh button fails part-way: same figures, no error view, the failure told once as a toast.
        m_replies = dashboardReplies(3);
        // The other four replies succeed, with n = 3 and the vendor role. A load applied in part
        // would show 63 or drop the superadmin card; the checks below expect 62 and the card still
        // in place.
        m_replies.insert(DashboardViewModel::UnreadPath, Reply::json(R"({"msg": "反馈服务不可用"})", 500));
        quickfind::click(quickfind::item(find("scaffoldRefresh"), "iconButton"));
        QTRY_VERIFY(model()->isLoading());
        QVERIFY(find("dashboardCards")); // no loading view once the figures have been shown
        QVERIFY(!find("dashboardLoading"));
        QTRY_VERIFY(!model()->isLoading());
        QCOMPARE(model()->errorMessage(), QStringLiteral("反馈服务不可用"));
        QVERIFY(find("dashboardCards"));
        QVERIFY(!find("dashboardError"));
        QVERIFY(find("superadminCard"));
        QCOMPARE(textOf(quickfind::item(find("todayAccessCard"), "highlightValue")), QStringLiteral("62"));
        // Exactly one toast in the whole test: the failure of the first load was shown by the
        // error view alone.
        QTRY_COMPARE(m_toasts, QStringList{QStringLiteral("2:反馈服务不可用")});
    }

    void quickActionsSwitchTabs()
    {
        showAndLoad();
        if (QTest::currentTestFailed())
            return;
        const QList<QPair<QString, AppTab::Value>> rows{{"生成卡密", AppTab::Cards},
                                                        {"卡密管理", AppTab::Cards},
                                                        {"实例维护", AppTab::Instances},
                                                        {"安全中心", AppTab::Security},
                                                        {"续费充值", AppTab::Billing}};
        QList<int> expected;
        for (const auto &[title, tab] : rows) {
            clickAction(title);
            expected.append(int(tab));
            // Compared without waiting, so the signal has to come within the tap. As the list
            // grows by one each round, a tap that asked twice or not at all fails here.
            QCOMPARE(tabsAsked(), expected);
        }
    }

    void announcementSheetOpensAndCloses()
    {
        showAndLoad();
        if (QTest::currentTestFailed())
            return;
        clickAction(QStringLiteral("发布公告"));
        // The flag changes within the tap, while the sheet's screen may come later and is waited
        // for.
        QVERIFY(view()->property("showAnnouncements").toBool());
        QTRY_VERIFY(sheetScreen("announcementsLoader"));
        // A QPointer turns null when its item is destroyed, which is how the test sees below that
        // closing the sheet also removed the screen.
        QPointer<QQuickItem> screen = sheetScreen("announcementsLoader");
        QVERIFY(screen->isVisible());
        // The list's own close button, once the sheet has slid in.
        QTRY_VERIFY(quickfind::atRest(window()));
        pressIcon(quickfind::item(screen, QStringLiteral("announcementsClose"), true));
        QVERIFY(!view()->property("showAnnouncements").toBool());
        QTRY_VERIFY(!screen);

        // Opened again: a new list.
        clickAction(QStringLiteral("发布公告"));
        QTRY_VERIFY(sheetScreen("announcementsLoader"));
        QVERIFY(sheetScreen("announcementsLoader") != nullptr);
    }

    void operationsCenterOpensAtItsSection()
    {
        m_replies = dashboardReplies(1, "superadmin");
        showAndLoad();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(find("superadminCard"));
        // Looked up again on each use, because each opening creates a new screen.
        const auto opsScreen = [this] { return sheetScreen("opsLoader"); };

        clickAction(QStringLiteral("验证日志排障"));
        // activeOpsTab holds the raw name of the open section and is empty while the center is
        // closed.
        QCOMPARE(view()->property("activeOpsTab").toString(), AdminOpsSection::rawValue(AdminOpsSection::VerifyLogs));
        QTRY_VERIFY(opsScreen());
        QPointer<QQuickItem> first = opsScreen();
        QCOMPARE(first->property("initialSection").toString(), AdminOpsSection::rawValue(AdminOpsSection::VerifyLogs));
        QCOMPARE(first->property("initialSuperadmin").toBool(), true);
        // The center's close button.
        QTRY_VERIFY(quickfind::atRest(window()));
        pressIcon(quickfind::item(first, QStringLiteral("opsClose"), true));
        QCOMPARE(view()->property("activeOpsTab").toString(), QString());
        QTRY_VERIFY(!first);

        // A later load without the role: the next center is built anew with the flag of that moment.
        m_replies = dashboardReplies(2);
        // The closed sheet must have finished moving, or it could still be in the way of the tap
        // on the refresh button.
        QTRY_VERIFY(quickfind::atRest(window()));
        pressIcon(find(QStringLiteral("scaffoldRefresh")));
        // Waits for the role rather than for the end of loading, since the role is what the next
        // center is built with.
        QTRY_VERIFY(!model()->isSuperadmin());
        QVERIFY(!find("superadminCard"));
        clickAction(QStringLiteral("子账号管理"));
        QTRY_VERIFY(opsScreen());
        QCOMPARE(opsScreen()->property("initialSection").toString(),
                 AdminOpsSection::rawValue(AdminOpsSection::SubAccounts));
        QCOMPARE(opsScreen()->property("initialSuperadmin").toBool(), false);

        // Dismissed by a tap on the dimmed screen: the state follows.
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(195, 20));
        // This time the state is waited for, whereas after the close button it was empty as soon
        // as the tap returned.
        QTRY_COMPARE(view()->property("activeOpsTab").toString(), QString());
        QTRY_VERIFY(!opsScreen());
    }

    void superadminButtonsOpenTheirSections()
    {
        m_replies = dashboardReplies(1, "superadmin");
        showAndLoad();
        if (QTest::currentTestFailed())
            return;
        const QList<QPair<QString, AdminOpsSection::Value>> rows{{"订阅订单对账", AdminOpsSection::Orders},
                                                                 {"租户管理", AdminOpsSection::Tenants},
                                                                 {"兑换码管理", AdminOpsSection::Redemption},
                                                                 {"系统监控", AdminOpsSection::Monitor},
                                                                 {"全局设备黑名单", AdminOpsSection::DeviceBlacklist}};
        // Each round closes the center and waits until its screen is gone, so a screen left from
        // the round before cannot satisfy the checks for the next section.
        for (const auto &[title, value] : rows) {
            const QString section = AdminOpsSection::rawValue(value);
            clickAction(title);
            QCOMPARE(view()->property("activeOpsTab").toString(), section);
            QTRY_VERIFY(sheetScreen("opsLoader"));
            QPointer<QQuickItem> screen = sheetScreen("opsLoader");
            QCOMPARE(screen->property("initialSection").toString(), section);
            QCOMPARE(screen->property("initialSuperadmin").toBool(), true);
            // The close button moves while the sheet slides in, so the press waits until
            // everything is at rest.
            QTRY_VERIFY(quickfind::atRest(window()));
            pressIcon(quickfind::item(screen, QStringLiteral("opsClose"), true));
            QCOMPARE(view()->property("activeOpsTab").toString(), QString());
            QTRY_VERIFY(!screen);
        }
    }

    // Each row pairs the server's answer with the one toast it must lead to, written as style
    // number, colon and message.
    void updateCheckAnswersInAToast_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("toast");
        // clang-format off
        QTest::newRow("up to date") << Reply::json(R"({"has_update": false})")
                                    << QString::number(int(ToastStyle::Success)) + ":当前已是最新版本 v1.8.1";
        // The msg of a refused check reaches the toast unchanged.
        QTest::newRow("refused") << Reply::json(R"({"msg": "更新服务失败"})", 500)
                                 << QString::number(int(ToastStyle::Error)) + ":更新服务失败";
        // A failed check is an error whatever its words.
        QTest::newRow("a failure without the word") << Reply::json(R"({"msg": "维护中"})", 503)
                                                    << QString::number(int(ToastStyle::Error)) + ":维护中";
        // A redirect to the login page is no HTTP error, yet it means that the session has ended.
        // It brings no msg, so the toast uses the app's own words.
        QTest::newRow("lost sign-in") << Reply::redirect("/admin/login")
                                      << QString::number(int(ToastStyle::Error)) + ":登录已失效，请重新登录";
        // clang-format on
    }

    void updateCheckAnswersInAToast()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, toast);
        // Replaces the default from init(); the handler reads it when the tap on the footer sends
        // the check.
        m_updateReply = reply;
        showAndLoad();
        if (QTest::currentTestFailed())
            return;
        QQuickItem *footer = find("versionFooter");
        QVERIFY(footer);
        tap(footer);
        // The delay added in the handler keeps this state up long enough to be seen.
        QTRY_COMPARE(textOf(find("versionFooterText")), QStringLiteral("正在检查更新…"));
        QVERIFY(!footer->isEnabled());
        // The idle text marks the end of the check. The toast is compared right after it without
        // waiting, so it must have been shown by then.
        QTRY_COMPARE(textOf(find("versionFooterText")), QStringLiteral("v1.8.1 · 检查更新"));
        QVERIFY(footer->isEnabled());
        QCOMPARE(m_toasts, QStringList{toast});
    }

    // A second tap while the check runs lands on a disabled footer: one request, one toast.
    void updateCheckDoubleTap()
    {
        showAndLoad();
        if (QTest::currentTestFailed())
            return;
        QQuickItem *footer = find("versionFooter");
        tap(footer);
        // Clicks directly instead of through tap(), which has already scrolled the footer into
        // view.
        quickfind::click(footer);
        QTRY_COMPARE(m_toasts.size(), 1);
        // Counted at the server, where a second request would show even if it led to no toast.
        QCOMPARE(countOf("/api/desktop/check-update"), 1);
        QVERIFY(footer->isEnabled());
    }

    void signOutSaysSo()
    {
        // With the reply held back the session cannot end within the tap, hence the waits for the
        // phase and for the toast.
        m_logoutReply = Reply::redirect("/admin/login").after(300);
        showAndLoad();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(quickfind::pressable(quickfind::item(find("scaffoldSignOut"), "iconButton")));
        quickfind::click(quickfind::item(find("scaffoldSignOut"), "iconButton"));
        QTRY_COMPARE(m_app->session()->phase(), SessionStore::Phase::SignedOut);
        QTRY_COMPARE(m_toasts, QStringList{QString::number(int(ToastStyle::Info)) + ":已退出登录"});
        QCOMPARE(countOf("/admin/logout"), 1);
    }

    // A second tap while the sign-out runs sends nothing and says nothing twice.
    void signOutDoubleTap()
    {
        // The delay makes the two clicks overlap: without it the first sign-out could be over
        // before the second click, and the test would prove nothing.
        m_logoutReply = Reply::redirect("/admin/login").after(300);
        showAndLoad();
        if (QTest::currentTestFailed())
            return;
        QQuickItem *button = quickfind::item(find("scaffoldSignOut"), "iconButton");
        QVERIFY(quickfind::pressable(button));
        quickfind::click(button);
        quickfind::click(button);
        QTRY_COMPARE(m_app->session()->phase(), SessionStore::Phase::SignedOut);
        QTRY_COMPARE(m_toasts.size(), 1);
        QCOMPARE(countOf("/admin/logout"), 1);
    }

    // A day count and a count beyond what a JavaScript number holds exactly: every digit, nothing cut.
    void hugeFiguresShownWhole_data()
    {
        // The bytes are spliced into the JSON, and the text is what must appear on screen. The
        // negative row is also the widest, with 20 characters.
        QTest::addColumn<QByteArray>("days");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("most negative") << QByteArray("-9223372036854775807") << QStringLiteral("-9223372036854775807");
        // 2^63 - 1, the largest signed 64-bit value; a double would round it up to ...808.
        QTest::newRow("largest") << QByteArray("9223372036854775807") << QStringLiteral("9223372036854775807");
        // 2^53 + 1, the first whole number that a JavaScript number cannot hold; it would turn
        // into ...992.
        QTest::newRow("beyond 2^53") << QByteArray("9007199254740993") << QStringLiteral("9007199254740993");
        // clang-format on
    }

    void hugeFiguresShownWhole()
    {
        QFETCH(QByteArray, days);
        QFETCH(QString, shown);
        // The digits go in without quotes, as a JSON number, so the parsing too must keep them
        // whole. The same value serves as the unread count below.
        m_replies.insert(
            DashboardViewModel::SubscriptionPath,
            Reply::json(R"({"active": true, "plan": "yearly", "expires_at": "", "days_left": )" + days + "}"));
        m_replies.insert(DashboardViewModel::UnreadPath, Reply::json(R"({"count": )" + days + "}"));
        showAndLoad();
        if (QTest::currentTestFailed())
            return;
        QQuickItem *figure = figureOf(find("subscriptionDays"));
        QVERIFY(figure);
        QCOMPARE(figure->property("text").toString(), shown);
        // The text may shrink to fit only once it is laid out, so this is waited for.
        QTRY_VERIFY(!figure->property("truncated").toBool());
        // Half a pixel of tolerance allows for rounding in the measured text width.
        QVERIFY(figure->property("contentWidth").toReal() <= figure->width() + 0.5);
        // The unit stays beside it, inside the card.
        QQuickItem *card = find("subscriptionCard");
        // Both positions are taken in the card's coordinates, so the right edge of the day count
        // can be compared with the left edge of the pill.
        const QRectF days_ =
            find("subscriptionDays")->mapRectToItem(card, QRectF(QPointF(), find("subscriptionDays")->size()));
        QVERIFY2(days_.right() < find("subscriptionPill")->mapToItem(card, QPointF()).x(),
                 "the day count runs under the pill");
        // feedbackText() returns an empty string for a negative count, and the view then has no
        // feedback item at all.
        if (shown.startsWith(QLatin1Char('-')))
            QVERIFY(!find("feedbackText"));
        else
            QCOMPARE(textOf(find("feedbackText")), QStringLiteral("有 %1 条未读反馈待处理").arg(shown));
    }
};

// Creates the GUI application that the windows need before it runs the tests.
QTEST_MAIN(TestDashboardView)
#include "tst_dashboard_view.moc"
