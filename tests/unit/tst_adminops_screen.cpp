/*
 * Drives the operations center through a real window: clicks, drags and keys go in, and the tests
 * read back the items' properties, the section model's properties, the requests the fixture's
 * server saw and the toasts. init() gives a fresh fixture a default reply for the common reads, a
 * test replaces the replies it cares about, and then open() loads the sheet and waits until its
 * section has loaded and stands still. The helpers wait for the same rest before they look an item
 * up by name, because a click on a moving item could miss it. cleanup() takes the window down
 * before the fixture it talks to.
 */
#include <QSignalSpy>
#include "AdminOpsFixture.h"
#include "AdminOpsSection.h"
#include "AdminOpsSheet.h"
#include "QuickFind.h"
#include "ScreenHarness.h"
#include "StartedRequests.h"
#include "VantrelAdminApp.h"
#include "WriteWindow.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

/// The operations center in its full-height sheet, under the app's one toast overlay, opened on `tab`.
QByteArray windowOn(const QString &tab)
{
    // The tests reach the sheet and the toast overlay through these two aliases. The size matters
    // too, as drags start at fixed points such as (10, 700). The tab is pasted into a QML string
    // literal, so it has to be a plain raw value without quotes. The superadmin flag lets a
    // restricted tab open at once, without waiting for the role check.
    return R"(
import QtQuick
import QtQuick.Window
import Vantrel
Window {
    width: 390; height: 844; visible: true
    property alias view: view
    property alias overlay: overlay
)" + adminOpsSheet({}, "id: view\ninitialSection: \"" + tab.toUtf8() + "\"\ninitialSuperadmin: true")
           + R"(
    ToastOverlay { id: overlay; anchors.fill: parent }
}
)";
}

// Builds `n` active tenants with the ids 1 to n. The one whose id is `plusDaysOf` has 40 days left
// instead of 10, as after a "+30天"; the default of -1 matches no id. The first three names are
// fixed, since a search for "game" has to find two of them.
QByteArray tenants(int n, int plusDaysOf = -1)
{
    QJsonArray list;
    const QStringList names{QStringLiteral("gamer"), QStringLiteral("studio-lin"), QStringLiteral("GameWorks")};
    for (int i = 1; i <= n; ++i) {
        // Ids start at 1 and the list at 0, so id 1 is "gamer" and id 4, past the fixed names, is
        // "tenant-4".
        const QString name = i <= names.size() ? names[i - 1] : QStringLiteral("tenant-%1").arg(i);
        list.append(QJsonObject{{"id", i},
                                {"username", name},
                                {"is_active", true},
                                {"sub_active", true},
                                {"sub_days_left", i == plusDaysOf ? 40 : 10},
                                {"software_count", 1}});
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// Builds `n` pending orders numbered from `first`, with ids 100 higher: orders(3) holds 101 to
// 103, and orders(40, 100, 41) holds 141 to 180. A `total` above `n` makes the pager offer further
// pages; left out, it equals `n`.
QByteArray orders(int n, int total = -1, int first = 1)
{
    QJsonArray items;
    for (int i = first; i < first + n; ++i) {
        items.append(QJsonObject{{"id", 100 + i},
                                 {"status", "pending"},
                                 {"status_label", "待支付"},
                                 {"order_no_display", QStringLiteral("VT20261215-%1").arg(i)},
                                 {"out_trade_no", QStringLiteral("T%1").arg(i)},
                                 {"amount_display", "¥99.00"},
                                 {"plan_label", "月卡订阅"},
                                 {"provider_label", "支付宝"},
                                 {"owner_username", "studio-lin"},
                                 {"created_at", "2026-12-15T05:02:00Z"}});
    }
    return QJsonDocument(QJsonObject{{"total", total < 0 ? n : total}, {"items", items}})
        .toJson(QJsonDocument::Compact);
}

// Builds `n` passed verifications with ids from `first`, so logs(30, 100, 31) is the second page
// of 100 entries. The differing reason texts make its rows differ from those of the first page.
QByteArray logs(int n, int total, int first = 1)
{
    QJsonArray items;
    for (int i = first; i < first + n; ++i) {
        items.append(QJsonObject{{"result", "success"},
                                 {"outcome_label", "通过"},
                                 {"software_name", "剪辑大师"},
                                 {"timestamp", "2026-12-15T05:02:00Z"},
                                 {"id", i},
                                 {"reason_display", QStringLiteral("校验通过 %1").arg(i)},
                                 {"card_key_masked", "VT1A****9XQZ"},
                                 {"ip", "10.0.0.1"}});
    }
    // The total stands twice in the reply, once among the statistics and once for the list itself.
    return QJsonDocument(QJsonObject{{"stats", QJsonObject{{"total", total}}}, {"total", total}, {"items", items}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

/// The operations center as a person uses it: typing key by key into every field, confirming each alert
/// through its buttons, double taps on the writes, the rows without an id, the list's place across a reload,
/// the sub-account form and the one toast over the sheet.
class TestAdminOpsScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<AdminOpsFixture> f;
    // Declared ahead of the window, so that the engine outlives the objects it created even when
    // the members are destroyed without cleanup().
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_window;

    // Null if the root object of the loaded QML is not a window.
    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_window.get()); }
    QQuickItem *view() const { return m_window->property("view").value<QQuickItem *>(); }
    QObject *controller() const { return view()->property("controller").value<QObject *>(); }
    // Read from the view on each call, because choosing another chip puts another item here. A
    // pointer kept across a switch would be the old section's.
    QQuickItem *section() const { return view()->property("section").value<QQuickItem *>(); }
    QObject *ops() const
    {
        // No section may be on screen for a moment during a switch, so callers that poll have to
        // allow for null.
        QQuickItem *s = section();
        return s ? s->property("ops").value<QObject *>() : nullptr;
    }
    /// No request of the client is in flight.
    static bool clientIdle()
    {
        // The access manager owns its replies, and finished ones stay among its children until
        // they are deleted. Counting the children would therefore report requests that have long
        // ended, so each is asked whether it still runs.
        const QList<QNetworkReply *> replies = APIClient::shared()->network()->findChildren<QNetworkReply *>();
        return std::none_of(replies.begin(), replies.end(), [](const QNetworkReply *r) { return r->isRunning(); });
    }
    // Counts a section that is not there yet as not loaded, so that a wait on this also covers the
    // switch to a new section.
    bool loaded() const
    {
        QObject *o = ops();
        return o && !o->property("isLoading").toBool();
    }

    // Loads the sheet on `tab` with the replies set so far; a reply meant for the first load has
    // to be in place before this call. It returns once the tab is active, its model has finished
    // loading and the window stands still.
    void open(const QString &tab)
    {
        m_engine = std::make_unique<QQmlEngine>();
        VantrelAdminApp::setUpEngine(*m_engine);
        QQmlComponent component(m_engine.get());
        component.setData(windowOn(tab), QUrl());
        m_window.reset(component.create());
        QVERIFY2(m_window, qPrintable(component.errorString()));
        // Connects the overlay to the fixture's toast center, so that toasts raised there are
        // drawn in this window as well as recorded.
        m_window->property("overlay").value<QObject *>()->setProperty("center", QVariant::fromValue(&f->toast));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_COMPARE(activeSectionRaw(controller()), tab);
        // The first request opens the TLS connection, which takes its time on a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 20000);
        // The sheet's opening movement has to be over before positions are measured or clicked.
        QTRY_VERIFY(quickfind::atRest(window()));
    }

    /// The topmost item of that name that is visible on screen (a list keeps delegates out of view too).
    QQuickItem *onScreen(const QString &name) const
    {
        // Looks for the highest match, because rows repeat the same names. With three orders on
        // screen, "orderCheck" is thus the box of the first one, which is how the tests address
        // row 0 without an index.
        QQuickItem *best = nullptr;
        qreal bestY = 0;
        QQuickItem *list = section();
        // A list clips its rows: one scrolled above or below it is not on screen.
        const QRectF bounds = list ? list->mapRectToScene(QRectF(0, 0, list->width(), list->height())) : QRectF();
        for (QQuickItem *item : quickfind::all(window()->contentItem(), name)) {
            if (!item->isVisible() || item->opacity() <= 0 || item->width() <= 0)
                continue;
            // An item counts by its centre, the point the tests click at. A card cut off at the
            // edge is still accepted while its centre is inside.
            const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            if (c.x() < 0 || c.y() < 0 || c.x() > window()->width() || c.y() > window()->height())
                continue;
            // The bounds apply to the list's own descendants. The header buttons and the chips lie
            // outside the list and would otherwise be thrown out.
            if (list && list->isAncestorOf(item) && !bounds.contains(c))
                continue;
            if (!best || c.y() < bestY) {
                best = item;
                bestY = c.y();
            }
        }
        return best;
    }
    QQuickItem *waitOnScreen(const QString &name)
    {
        // Stays null when a wait below fails. Callers have to test the result before they use it.
        QQuickItem *target = nullptr;
        // The QTRY macros leave the function they stand in with a plain return, which a function
        // with a result does not allow. Inside a lambda they end just the lambda; the failure is
        // recorded and null is returned.
        [&] {
            // Rest comes first: an item found while the list still moves could be gone from that
            // spot by the time it is clicked.
            QTRY_VERIFY_WITH_TIMEOUT(quickfind::atRest(window()), 10000);
            QTRY_VERIFY2((target = onScreen(name)) != nullptr, qPrintable(name));
        }();
        return target;
    }
    bool tap(const QString &name)
    {
        QQuickItem *target = waitOnScreen(name);
        if (!target)
            return false;
        // The target was looked up after the last movement, so the click goes to where the item
        // now stands.
        quickfind::click(target);
        return true;
    }
    /// Two taps in a row, as fast as a finger.
    bool doubleTap(const QString &name)
    {
        QQuickItem *target = waitOnScreen(name);
        if (!target)
            return false;
        // Looked up once and clicked twice with no wait in between. A second search would wait for
        // rest again and give the first tap's effect time to show.
        quickfind::click(target);
        quickfind::click(target);
        return true;
    }
    bool typeInto(const QString &name, const QString &text)
    {
        QQuickItem *field = waitOnScreen(name);
        if (!field)
            return false;
        // Types key by key at the end of what the field holds, without clearing it. A test that
        // expects a prefilled field to change has to reckon with the old text.
        quickfind::type(field, text);
        return true;
    }
    /// A finger scrolls the section's list to its end.
    void scrollToEnd()
    {
        // Drags by 500 points at most 20 times, stopping once the list reports its end. The limit
        // keeps a list that refuses to scroll from looping forever; the check after the loop then
        // fails.
        auto *list = qobject_cast<QQuickItem *>(section());
        QVERIFY(list);
        for (int i = 0; i < 20 && !list->property("atYEnd").toBool(); ++i) {
            // In the list's margin, clear of the cards' own buttons and strips.
            const QPointF from(10, 700);
            quickfind::drag(window(), from, from - QPointF(0, 500), 20);
            // A flick goes on after the finger lifts, and the next drag has to start from a list
            // that stands still.
            QTRY_VERIFY(quickfind::atRest(window()));
        }
        QVERIFY(list->property("atYEnd").toBool());
    }
    /// Each tap in turn; then waits until the read `read` went out once more and its reply is shown.
    void tapAndReload(const QStringList &taps, const QByteArray &read)
    {
        // Counted before the taps, as the reload may go out during the last of them.
        const qsizetype before = f->sent(read).size();
        for (const QString &name : taps)
            QVERIFY2(tap(name), qPrintable(name));
        // This comes before the check for loaded(), which still holds from the previous load until
        // the new read starts. Taken alone, it could pass on the old rows.
        QTRY_VERIFY(f->sent(read).size() > before);
        QTRY_VERIFY(loaded());
        // Other requests of the same reload, such as a section's second read, have to end too
        // before the rows are looked at.
        QTRY_VERIFY(clientIdle());
        QTRY_VERIFY(quickfind::atRest(window()));
    }
    /// The alert's own button ("alertConfirm" or "alertCancel"), once the alert stands still.
    QQuickItem *alertButton(const QString &name)
    {
        // Uses the same lambda as waitOnScreen(), for the same reason: null comes back when the
        // alert does not appear in time.
        QQuickItem *button = nullptr;
        [&] {
            QTRY_VERIFY((button = quickfind::item(window(), name, true)) != nullptr);
            // The alert may still be moving into place when its button is first found, and a click
            // then would be aimed at a passing position.
            QTRY_VERIFY(quickfind::atRest(window()));
        }();
        return button;
    }

private Q_SLOTS:
    void init()
    {
        // A new fixture for each test leaves no replies, recorded requests or toasts behind from
        // the one before.
        f = std::make_unique<AdminOpsFixture>();
        QVERIFY2(f->server->isReady(), qPrintable(f->server->errorText()));
        // Agrees with the superadmin flag the sheet is opened with, so the role check changes
        // nothing in the middle of a test.
        f->json(kMe, R"({"role":"superadmin"})");
        f->json(kSubs,
                R"([{"id":12,"username":"ops-li","is_active":true},{"id":13,"username":"ops-wu","is_active":false}])");
        f->json(kSoftware, R"([{"id":7,"name":"剪辑大师"},{"id":9,"name":"记账本 Pro"}])");
        // These are the standing replies. A test that needs other rows sets its own after this and
        // before it calls open().
        f->json(kUsers, tenants(5));
        f->json(kOrders, orders(3));
        f->json(kLogs, R"({"stats":{"total":3,"success":2,"failed":1},"total":3,"items":[]})");
        f->json(kCodes, R"({"items":[{"id":41,"code":"RDM-AAAA-0001","status":"unused"}]})");
        f->json(kBlacklist, R"([{"id":5,"device_fp":"fp-0005","reason":"撞库"}])");
        f->json("POST /api/desktop/redemption/generate", R"({"codes":["RDM-1","RDM-2"]})");
    }
    void cleanup()
    {
        // The window goes first, since its items need the engine and its models use the fixture's
        // server and toasts. Another order would leave live objects pointing at destroyed ones.
        m_window.reset();
        m_engine.reset();
        f.reset();
    }

    void tenantsSearchKeepsFocus()
    {
        open(QStringLiteral("tenants"));
        QObject *model = ops();
        QQuickItem *field = waitOnScreen(QStringLiteral("tenantsSearch"));
        QVERIFY(field);
        // Four key presses, four changes of the filter. If a change rebuilt the field along with
        // the rows, focus would be lost after the first letter and the text would stop at "g".
        quickfind::type(field, QStringLiteral("game"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("game"));
        QVERIFY(field->hasActiveFocus());
        QCOMPARE(model->property("searchText").toString(), QStringLiteral("game"));
        // "gamer" and "GameWorks" match, so the search ignores case; "studio-lin", "tenant-4" and
        // "tenant-5" drop out.
        QTRY_COMPARE(model->property("tenants").value<QObject *>()->property("count").toInt(), 2);
        // Deleting back to nothing shows them all again, the field still in use.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(window(), Qt::Key_Backspace);
        // Emptying the text brings the rows back without the field being rebuilt under the caret.
        QVERIFY(field->hasActiveFocus());
        QCOMPARE(model->property("tenants").value<QObject *>()->property("count").toInt(), 5);
    }

    void typingIntoEveryField_data()
    {
        // A row names the tab, the taps that bring the field on screen, the field, the model's
        // property behind it, what is typed, and what both should then hold. The last two differ
        // where the field starts with a text.
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QStringList form{QStringLiteral("subAccountsToggleCreate")};
        const QStringList panel{QStringLiteral("tenantSettings")};
        // clang-format off
        QTest::newRow("sub-account name") << "subAccounts" << form << "subAccountUsername" << "username" << "代理-zhou" << "代理-zhou";
        QTest::newRow("sub-account e-mail") << "subAccounts" << form << "subAccountEmail" << "email" << "zhou@vendor.example" << "zhou@vendor.example";
        QTest::newRow("sub-account code") << "subAccounts" << form << "subAccountCode" << "code" << "318204" << "318204";
        // A space and Chinese characters show that a password is taken as typed.
        QTest::newRow("sub-account password") << "subAccounts" << form << "subAccountPassword" << "password" << "s3cret 密码" << "s3cret 密码";
        QTest::newRow("log keyword") << "verifyLogs" << QStringList() << "logsKeyword" << "searchText" << "VT1A 机器码" << "VT1A 机器码";
        QTest::newRow("order search") << "orders" << QStringList() << "ordersSearchField" << "searchText" << "VT2026 林" << "VT2026 林";
        QTest::newRow("tenant search") << "tenants" << QStringList() << "tenantsSearch" << "searchText" << "工作室" << "工作室";
        // The field starts with "30", so the typed text is appended to make "30-5". Nothing is
        // filtered while typing, even if the result is no number.
        QTest::newRow("tenant days") << "tenants" << panel << "tenantDaysField" << "customDaysInput" << "-5" << "30-5";
        QTest::newRow("tenant software quota") << "tenants" << panel << "tenantSoftwareLimit" << "swLimitInput" << "12" << "12";
        QTest::newRow("tenant card quota") << "tenants" << panel << "tenantCardLimit" << "cardLimitInput" << "300" << "300";
        QTest::newRow("tenant password") << "tenants" << panel << "tenantNewPassword" << "newPwInput" << "新密码 pass" << "新密码 pass";
        // The count starts at "5", and the added "0" makes it "50".
        QTest::newRow("code count") << "redemption" << QStringList() << "redemptionCount" << "countInput" << "0" << "50";
        // The days can be typed once the custom plan is chosen, hence the tap before. The field
        // starts at "30", which the typed "5" turns into "305".
        QTest::newRow("code days") << "redemption" << QStringList{QStringLiteral("redemptionPlan-custom")} << "redemptionDays"
                                   << "customDays" << "5" << "305";
        QTest::newRow("code remark") << "redemption" << QStringList() << "redemptionRemark" << "remark" << "渠道 A 首批" << "渠道 A 首批";
        QTest::newRow("fingerprint") << "deviceBlacklist" << QStringList() << "blacklistFingerprint" << "fpInput" << "fp-abc 123" << "fp-abc 123";
        QTest::newRow("blacklist reason") << "deviceBlacklist" << QStringList() << "blacklistReason" << "reasonInput" << "撞库设备" << "撞库设备";
        // clang-format on
    }

    void typingIntoEveryField()
    {
        QFETCH(QString, tab);
        QFETCH(QStringList, taps);
        QFETCH(QString, field);
        QFETCH(QString, property);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        open(tab);
        for (const QString &name : taps)
            QVERIFY(tap(name));
        // Kept from before the typing, so that the checks below fail if the field is replaced by
        // another item along the way.
        QQuickItem *input = waitOnScreen(field);
        QVERIFY(input);
        // The tap puts the caret after what the field holds.
        QVERIFY(typeInto(field, text));
        // The item and the model are both compared: text could show in the field without reaching
        // the model, or the model could change it.
        QCOMPARE(input->property("text").toString(), expected);
        QVERIFY(input->hasActiveFocus());
        QCOMPARE(ops()->property(property.toLatin1()).toString(), expected);
    }

    void subAccountDeleteThroughTheAlert()
    {
        const QByteArray del = "DELETE /api/desktop/sub-accounts/12";
        open(QStringLiteral("subAccounts"));
        QVERIFY(tap(QStringLiteral("subAccountDelete")));
        QQuickItem *message = nullptr;
        QTRY_VERIFY((message = quickfind::item(window(), QStringLiteral("alertMessage"), true)) != nullptr);
        QCOMPARE(message->property("text").toString(), QStringLiteral("确定删除子账号「ops-li」吗？该操作不可撤销。"));
        // Cancelling has to close the alert and send nothing. The wait for `pending` to fall shows
        // that the model has let go of the question, not merely that the alert is hidden.
        quickfind::click(alertButton(QStringLiteral("alertCancel")));
        QTRY_VERIFY(!ops()->property("confirmation").value<QObject *>()->property("pending").toBool());
        QTRY_VERIFY(quickfind::atRest(window()));
        QVERIFY(f->sent(del).isEmpty());

        // "删除", tapped twice while the alert goes: one request.
        f->replies[kSubs].delayMs = 0;
        // Asks afresh after the cancel, which also proves that a cancelled question does not block
        // the next one.
        QVERIFY(tap(QStringLiteral("subAccountDelete")));
        QQuickItem *confirm = alertButton(QStringLiteral("alertConfirm"));
        quickfind::click(confirm);
        // The second tap lands where the first did, whatever the closing alert has left there.
        const QPointF spot = confirm->mapToScene(QPointF(confirm->width() / 2, confirm->height() / 2));
        // Time passes here as it does between the two taps of a finger, and the event loop runs,
        // so the alert is already closing when the second tap comes.
        QTest::qWait(130);
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, spot.toPoint());
        // The whole list is compared, so a second success or an error from a repeated deletion
        // would fail here too.
        QTRY_COMPARE(f->toasts, QStringList{QStringLiteral("S:子账号已删除")});
        QCOMPARE(f->sent(del).size(), 1);
    }

    void ordersCommandsThroughTheAlert_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        // clang-format off
        QTest::newRow("关单") << "ordersMarkExpired" << "mark_expired" << "确认关闭待支付订单";
        QTest::newRow("清理") << "ordersDeleteUnpaid" << "delete_unpaid" << "确认清理未付/过期订单";
        // clang-format on
    }

    void ordersCommandsThroughTheAlert()
    {
        QFETCH(QString, button);
        QFETCH(QString, action);
        QFETCH(QString, title);
        const QByteArray command = "POST /api/desktop/orders/command";
        f->json(command, R"({"msg":"已处理 1 笔"})");
        // Keeps the command in flight while the second click on the confirm button follows, so
        // that a repeated send could not hide behind a finished one.
        f->replies[command].delayMs = 300;
        open(QStringLiteral("orders"));
        QVERIFY(tap(QStringLiteral("orderCheck")));
        // The selection decides which orders the command is for; with nothing ticked, there would
        // be no id to check in the request below.
        QTRY_COMPARE(ops()->property("selectionCount").toInt(), 1);

        QVERIFY(tap(button));
        QTRY_COMPARE(quickfind::item(window(), QStringLiteral("alertTitle"), true)->property("text").toString(), title);
        quickfind::click(alertButton(QStringLiteral("alertCancel")));
        QTRY_VERIFY(!ops()->property("confirmation").value<QObject *>()->property("pending").toBool());
        QTRY_VERIFY(quickfind::atRest(window()));
        // A cancelled command sends nothing and also keeps the ticked order, so the user need not
        // choose it again.
        QVERIFY(f->sent(command).isEmpty());
        QCOMPARE(ops()->property("selectionCount").toInt(), 1);

        QVERIFY(tap(button));
        QQuickItem *confirm = alertButton(QStringLiteral("alertConfirm"));
        quickfind::click(confirm);
        // Follows at once, before the alert has had time to go. It must not send the command
        // twice.
        quickfind::click(confirm);
        QTRY_COMPARE(f->toasts, QStringList{QStringLiteral("S:已处理 1 笔")});
        QCOMPARE(f->sent(command).size(), 1);
        const QJsonObject body = AdminOpsFixture::body(f->sent(command).first());
        QCOMPARE(body.value("action").toString(), action);
        // The first row is ticked, and orders() gives it the id 100 + 1.
        QCOMPARE(body.value("pks").toArray(), QJsonArray{101});
    }

    void tenantPasswordResetThroughTheAlert()
    {
        const QByteArray reset = "POST /api/desktop/users/1/reset-password";
        f->json(reset, R"({"ok":true})");
        f->replies[reset].delayMs = 300;
        open(QStringLiteral("tenants"));
        QVERIFY(tap(QStringLiteral("tenantSettings")));
        // Three characters, but nine bytes in UTF-8. The refusal below shows that the minimum of 8
        // is counted in characters, since a count of bytes would let this password through.
        QVERIFY(typeInto(QStringLiteral("tenantNewPassword"), QStringLiteral("短密码")));
        QVERIFY(tap(QStringLiteral("tenantResetPassword")));
        QTRY_COMPARE(f->toasts, QStringList{QStringLiteral("E:新密码至少 8 位")});
        // Added to the text already there, it makes "短密码12345", which is exactly 8 characters and
        // so the shortest that is accepted.
        QVERIFY(typeInto(QStringLiteral("tenantNewPassword"), QStringLiteral("12345")));
        QVERIFY(tap(QStringLiteral("tenantResetPassword")));
        QTRY_COMPARE(quickfind::item(window(), QStringLiteral("alertMessage"), true)->property("text").toString(),
                     QStringLiteral("确定重置租户「gamer」的登录密码吗？该租户的所有在线会话将被强制下线。"));
        quickfind::click(alertButton(QStringLiteral("alertCancel")));
        QTRY_VERIFY(!ops()->property("confirmation").value<QObject *>()->property("pending").toBool());
        QTRY_VERIFY(quickfind::atRest(window()));
        // Cancelling leaves the password in its field as well, so the second attempt below needs
        // no typing.
        QVERIFY(f->sent(reset).isEmpty());
        QCOMPARE(ops()->property("newPwInput").toString(), QStringLiteral("短密码12345"));

        QVERIFY(tap(QStringLiteral("tenantResetPassword")));
        QQuickItem *confirm = alertButton(QStringLiteral("alertConfirm"));
        quickfind::click(confirm);
        // The answer is 300 ms away, so the second click comes while the reset is still under way.
        quickfind::click(confirm);
        QTRY_VERIFY(f->toasts.contains(QStringLiteral("S:密码已重置并强制下线")));
        QCOMPARE(f->sent(reset).size(), 1);
        QCOMPARE(AdminOpsFixture::body(f->sent(reset).first()).value("password").toString(),
                 QStringLiteral("短密码12345"));
        // The new password is wiped from the model after it was accepted; a refused or cancelled
        // one is kept.
        QCOMPARE(ops()->property("newPwInput").toString(), QString());
    }

    void doubleTapSendsOnce_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("request");
        /// Whether the button is still there, and sends again, once the first write has ended.
        QTest::addColumn<bool>("again");
        // The form and the tenant's panel are closed at first, so their buttons need this tap
        // before they can be found.
        const QStringList form{QStringLiteral("subAccountsToggleCreate")};
        const QStringList panel{QStringLiteral("tenantSettings")};
        const QByteArray command("POST /api/desktop/orders/command");
        // clang-format off
        QTest::newRow("e-mail code") << "subAccounts" << form << "subAccountSendCode" << QByteArray("POST /auth/custom/send-code") << true;
        // A creation that succeeds closes the form and takes its button away, so there is nothing
        // to tap again.
        QTest::newRow("create sub-account") << "subAccounts" << form << "subAccountCreate" << QByteArray("POST /api/desktop/sub-accounts") << false;
        QTest::newRow("switch sub-account") << "subAccounts" << QStringList() << "subAccountToggle"
                                            << QByteArray("PUT /api/desktop/sub-accounts/12") << true;
        QTest::newRow("reconcile recent") << "orders" << QStringList() << "ordersReconcileRecent" << command << true;
        // The reload after the command empties the selection that this button works on, so a
        // second round would need a new tick first.
        QTest::newRow("reconcile") << "orders" << QStringList{QStringLiteral("orderCheck")} << "ordersReconcile" << command << false;
        QTest::newRow("+30 days") << "tenants" << QStringList() << "tenantPlus30" << QByteArray("POST /api/desktop/users/1/adjust-sub-days") << true;
        QTest::newRow("ban") << "tenants" << QStringList() << "tenantBan" << QByteArray("PATCH /api/desktop/users/1") << true;
        QTest::newRow("adjust days") << "tenants" << panel << "tenantAdjustDays" << QByteArray("POST /api/desktop/users/1/adjust-sub-days") << true;
        QTest::newRow("quotas") << "tenants" << panel << "tenantSaveQuotas" << QByteArray("PATCH /api/desktop/users/1") << true;
        QTest::newRow("generate codes") << "redemption" << QStringList() << "redemptionGenerate"
                                        << QByteArray("POST /api/desktop/redemption/generate") << true;
        QTest::newRow("delete code") << "redemption" << QStringList() << "redemptionDelete" << QByteArray("DELETE /api/desktop/redemption/41") << true;
        QTest::newRow("blacklist add") << "deviceBlacklist" << QStringList() << "blacklistAdd" << QByteArray("POST /api/desktop/device-blacklist") << false;
        QTest::newRow("blacklist remove") << "deviceBlacklist" << QStringList() << "blacklistRemove"
                                          << QByteArray("DELETE /api/desktop/device-blacklist/5") << true;
        // clang-format on
    }

    void doubleTapSendsOnce()
    {
        QFETCH(QString, tab);
        QFETCH(QStringList, before);
        QFETCH(QString, button);
        QFETCH(QByteArray, request);
        QFETCH(bool, again);
        // One body serves the different writes: generating reads the codes, others show the
        // message. A deletion is answered with an empty body.
        f->json(request, request.startsWith("DELETE") ? QByteArray() : QByteArray(R"({"codes":["RDM-1"],"msg":"ok"})"));
        // Both taps fall within these 400 ms, so the second one meets a write that is still
        // running.
        f->replies[request].delayMs = 400;
        open(tab);
        for (const QString &name : before)
            QVERIFY(tap(name));
        // All four texts are needed, as an incomplete form is refused with a toast before any
        // request. An instance is already chosen by the load. The e-mail code's row passes through
        // here too, although it needs just part of this.
        if (tab == QLatin1String("subAccounts") && !before.isEmpty()) {
            QVERIFY(typeInto(QStringLiteral("subAccountUsername"), QStringLiteral("agent")));
            QVERIFY(typeInto(QStringLiteral("subAccountEmail"), QStringLiteral("a@b.example")));
            QVERIFY(typeInto(QStringLiteral("subAccountCode"), QStringLiteral("123456")));
            QVERIFY(typeInto(QStringLiteral("subAccountPassword"), QStringLiteral("agentpass1")));
        }
        // A fingerprint has to be typed first, so that the add has an entry to send.
        if (tab == QLatin1String("deviceBlacklist"))
            QVERIFY(typeInto(QStringLiteral("blacklistFingerprint"), QStringLiteral("fp-new")));
        QVERIFY(doubleTap(button));
        // Passes as soon as the first request arrives. Whether a second one followed is decided by
        // the same comparison further down, after everything has ended.
        QTRY_COMPARE(f->sent(request).size(), 1);
        // The write ends with its toast; the list it reloads comes back.
        QTRY_VERIFY_WITH_TIMEOUT(f->toasts.size() == 1 && f->toasts.first().startsWith(u'S'), 5000);
        QTRY_VERIFY(loaded());
        // A reload or a late second write could still be on its way when the toast appears, and
        // the count below is final only after those have ended.
        QTRY_VERIFY(clientIdle());
        QCOMPARE(f->sent(request).size(), 1);
        if (again) {
            // A tap soon after a write still counts as part of the same double tap. After this
            // wait it is a new intent and has to send.
            waitOutWriteWindow();
            QVERIFY(tap(button));
            QTRY_COMPARE(f->sent(request).size(), 2);
        }
    }

    // A finger's double tap, 130 ms apart, against a back end that answers at once: the first tap's write and
    // the reload after it have ended before the second tap, which lands on whatever now shows at that spot
    // (the entry below slid up, the button says something else). It is the same intent: nothing more is sent.
    void secondTapOnWhatMovedSendsNothing_data()
    {
        // Here `list` is the read that fills the rows and `request` the one write the first tap
        // may send. A second write would go to another id, or to the same one with the opposite
        // meaning.
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QByteArray>("list");
        /// The list's replies in turn: as it opens, after the first write (then it stays so).
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("request");
        const QByteArray blacklist =
            R"([{"id":6,"device_fp":"fp-0006","reason":"新增"},{"id":5,"device_fp":"fp-0005"}])";
        const QByteArray codes = R"({"items":[{"id":120,"code":"RDM-0120","status":"unused"},)"
                                 R"({"id":119,"code":"RDM-0119","status":"unused"}]})";
        // Replaces the flag in both tenants. After the first tap's reload the button under the
        // finger thus stands for lifting the ban, which a second tap would do.
        QByteArray banned = tenants(2);
        banned.replace(R"("is_active":true)", R"("is_active":false)");
        // clang-format off
        QTest::newRow("blacklist remove, after an add") << "deviceBlacklist" << kBlacklist
            << QList<QByteArray>{R"([{"id":5,"device_fp":"fp-0005"}])", blacklist, R"([{"id":5,"device_fp":"fp-0005"}])"}
            << "blacklistRemove" << QByteArray("DELETE /api/desktop/device-blacklist/6");
        // Code 120 goes and code 119 moves up to its place, so the same spot now holds the delete
        // button of another code.
        QTest::newRow("code delete") << "redemption" << kCodes
            << QList<QByteArray>{codes, R"({"items":[{"id":119,"code":"RDM-0119","status":"unused"}]})"}
            << "redemptionDelete" << QByteArray("DELETE /api/desktop/redemption/120");
        QTest::newRow("ban") << "tenants" << kUsers << QList<QByteArray>{tenants(2), banned}
            << "tenantBan" << QByteArray("PATCH /api/desktop/users/1");
        // clang-format on
    }

    void secondTapOnWhatMovedSendsNothing()
    {
        QFETCH(QString, tab);
        QFETCH(QByteArray, list);
        QFETCH(QList<QByteArray>, replies);
        QFETCH(QString, button);
        QFETCH(QByteArray, request);
        for (const QByteArray &reply : replies)
            f->queue(list, Reply::json(reply));
        // Replies queued above are used up in turn, one for a read. This one stays for any read
        // after them, so that further reloads show the last state again.
        f->json(list, replies.last());
        open(tab);
        if (tab == QLatin1String("deviceBlacklist")) {
            // The entry is added here, and comes in at the top.
            QVERIFY(typeInto(QStringLiteral("blacklistFingerprint"), QStringLiteral("fp-0006")));
            // Takes the second queued reply, which has the new entry 6 above entry 5. The removal
            // below is therefore aimed at 6.
            tapAndReload({QStringLiteral("blacklistAdd")}, list);
        }
        QQuickItem *target = waitOnScreen(button);
        QVERIFY(target);
        // A point of the window, taken before the first tap. The item itself may be destroyed by
        // the reload or moved to another row, so the second tap cannot be aimed at it.
        const QPointF at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        const qsizetype reads = f->sent(list).size();
        // Everything that is not a read of this list, the role check and other reads included.
        // With 5 requests so far, 1 of them a list read, this is 4; one write and its reload make
        // it 7 - 2 = 5, one more.
        const qsizetype writesBefore = f->server->requests().size() - reads;
        quickfind::clickAt(window(), at);
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        // The second tap once the reload is on screen, between 120 and 150 ms after the first.
        QTest::qWait(120);
        // Waits up to 30 ms more for the reload to be shown. If it takes longer, the test goes on
        // rather than let the gap grow beyond a double tap.
        QTest::qWaitFor([&] { return f->sent(list).size() > reads && loaded(); }, 30);
        // Fails on a machine too slow for this timing, where a later tap would rightly count as a
        // new one and the test would say nothing.
        QVERIFY(sinceFirst.elapsed() <= 200);
        quickfind::clickAt(window(), at);
        QTRY_VERIFY(f->sent(list).size() > reads);
        QTRY_VERIFY(loaded());
        QTRY_VERIFY(clientIdle());
        waitOutWriteWindow(); // a second write would hold its control until it ended
        // The expected write went out once, to the row that was under the first tap.
        QCOMPARE(f->sent(request).size(), 1);
        // Catches a second write to any other address as well, such as a deletion of the entry
        // that slid up.
        QCOMPARE(f->server->requests().size() - f->sent(list).size(), writesBefore + 1);
    }

    // Two buttons of one row are two intents: +90天 250 ms after +30天's write ended sends its own.
    void anotherButtonOfTheRowSends()
    {
        // The queued reply serves the opening load. The standing one, with tenant 1 at 40 days,
        // answers the reload after the write.
        f->queue(kUsers, Reply::json(tenants(2)));
        f->json(kUsers, tenants(2, 1));
        open(QStringLiteral("tenants"));
        const QByteArray adjust("POST /api/desktop/users/1/adjust-sub-days");
        QVERIFY(tap(QStringLiteral("tenantPlus30")));
        QTRY_COMPARE(f->sent(adjust).size(), 1);
        // Two reads are the opening one and the reload. With the client idle as well, nothing of
        // the first write is left when the pause below starts.
        QTRY_VERIFY(f->sent(kUsers).size() == 2 && loaded() && clientIdle());
        QTest::qWait(250);
        // Looked up without the usual wait for rest, which would stretch the 250 ms and blur what
        // is being tested.
        QQuickItem *plus90 = onScreen(QStringLiteral("tenantPlus90"));
        QVERIFY(plus90);
        quickfind::clickAt(window(), plus90->mapToScene(QPointF(plus90->width() / 2, plus90->height() / 2)));
        QTRY_COMPARE(f->sent(adjust).size(), 2);
        // The two bodies tell the buttons apart: a first tap sent twice would give 30 and 30.
        QCOMPARE(AdminOpsFixture::body(f->sent(adjust).at(0)), (QJsonObject{{"days", 30}}));
        QCOMPARE(AdminOpsFixture::body(f->sent(adjust).at(1)), (QJsonObject{{"days", 90}}));
    }

    void rowsWithoutIdOfferNoWrite_data()
    {
        // The replies leave out "id", without which a write has no address to go to. The named
        // buttons are those that would need one.
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("buttons");
        // clang-format off
        QTest::newRow("sub-account") << "subAccounts" << kSubs << QByteArray(R"([{"username":"no-id","is_active":true}])")
                                     << QStringList{QStringLiteral("subAccountToggle"), QStringLiteral("subAccountDelete")};
        QTest::newRow("order") << "orders" << kOrders
                               << QByteArray(R"({"total":1,"items":[{"status":"pending","order_no_display":"VT-0"}]})")
                               << QStringList{QStringLiteral("orderCheck"), QStringLiteral("ordersSelectPage")};
        QTest::newRow("tenant") << "tenants" << kUsers << QByteArray(R"([{"username":"no-id","is_active":true}])")
                                << QStringList{QStringLiteral("tenantPlus30"), QStringLiteral("tenantBan"), QStringLiteral("tenantSettings")};
        QTest::newRow("code") << "redemption" << kCodes << QByteArray(R"({"items":[{"code":"RDM-0","status":"unused"}]})")
                              << QStringList{QStringLiteral("redemptionDelete")};
        QTest::newRow("blacklist") << "deviceBlacklist" << kBlacklist << QByteArray(R"([{"device_fp":"fp-0"}])")
                                   << QStringList{QStringLiteral("blacklistRemove")};
        // clang-format on
    }

    void rowsWithoutIdOfferNoWrite()
    {
        QFETCH(QString, tab);
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, buttons);
        f->json(list, reply);
        open(tab);
        // Taken after the opening load, so that its reads are not counted against the taps.
        const qsizetype before = f->server->requests().size();
        // Counts requests as the client starts them. The server's count alone would miss one that
        // had not arrived yet.
        const StartedRequests started(f->client.get());
        for (const QString &name : buttons) {
            QQuickItem *button = waitOnScreen(name);
            QVERIFY2(button, qPrintable(name));
            // Selecting the whole page is not tied to one row, so its button is exempt from this
            // check. Tapping it still must not select the order without an id, as the selection
            // count further down shows.
            if (name != QLatin1String("ordersSelectPage"))
                QVERIFY2(!button->isEnabled(), qPrintable(name));
            quickfind::click(button);
        }
        QCOMPARE(started.count(), 0);
        QCOMPARE(f->server->requests().size(), before);
        // A deletion asks before it sends, so no request is not proof enough: the question itself
        // must not appear either.
        QVERIFY(!quickfind::item(window(), QStringLiteral("alertConfirm"), true));
        if (tab == QLatin1String("orders"))
            QCOMPARE(ops()->property("selectionCount").toInt(), 0);
        // The model refuses too, whatever calls it.
        const char *const writes[] = {"toggleActive", "askDelete", "toggleBan", "adjustCustom",
                                      "saveQuotas",   "askReset",  "remove",    "toggleSelected"};
        for (const char *method : writes) {
            // A section's model has some of these methods but not others, and the lookup by
            // signature skips the missing ones. Row 0 is the row without an id.
            if (ops()->metaObject()->indexOfMethod(QByteArray(method) + "(int)") >= 0)
                QMetaObject::invokeMethod(ops(), method, Q_ARG(int, 0));
        }
        QCOMPARE(started.count(), 0);
        QCOMPARE(f->server->requests().size(), before);
        if (tab == QLatin1String("orders"))
            QCOMPARE(ops()->property("selectionCount").toInt(), 0);
        QVERIFY(!quickfind::item(window(), QStringLiteral("alertConfirm"), true));
    }

    void listKeepsItsPlaceAcrossAReload()
    {
        // Sixty cards make the list far longer than the window, so there is room to scroll and a
        // position to lose.
        f->json(kUsers, tenants(60));
        open(QStringLiteral("tenants"));
        auto *list = qobject_cast<QQuickItem *>(section());
        QVERIFY(list);
        // A finger scrolls a few cards down.
        const QPointF from(195, 700);
        // Starts low in the window and ends 420 points higher, which moves the list down by a few
        // cards.
        quickfind::drag(window(), from, from - QPointF(0, 420), 20);
        QTRY_VERIFY(quickfind::atRest(window()));
        const qreal contentY = list->property("contentY").toReal();
        QVERIFY(contentY > 300);
        int first = -1;
        // Asks in the list's content coordinates for the card 60 points below its upper edge. The
        // result is -1 between cards or past the rows, which the check that follows also rules
        // out.
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, first), Q_ARG(qreal, 10),
                                  Q_ARG(qreal, contentY + 60));
        // At least two cards are above this one, so a list that jumped back to its start would be
        // noticed.
        QVERIFY(first > 1);

        // "+30天" on the card under the first one on screen; the reload brings its new day count.
        f->queue(kUsers, Reply::json(tenants(60, first + 2)));
        QQuickItem *plus = nullptr;
        for (QQuickItem *card : quickfind::all(list, QStringLiteral("tenantRow"))) {
            // The row after `first` is aimed at. The list may keep hidden delegates with a stale
            // index, hence the check that the card is visible.
            if (card->isVisible() && card->property("index").toInt() == first + 1)
                plus = quickfind::item(card, QStringLiteral("tenantPlus30"));
        }
        QVERIFY(plus);
        const int loadsBefore = int(f->sent(kUsers).size());
        quickfind::click(plus);
        QTRY_VERIFY(f->toasts.contains(QStringLiteral("S:订阅时长已调整")));
        // Row index first + 1 belongs to id first + 2, because the ids start at 1. With `first` at
        // 3, the tap on index 4 writes to tenant 5.
        QCOMPARE(f->sent("POST /api/desktop/users/" + QByteArray::number(first + 2) + "/adjust-sub-days").size(), 1);
        QTRY_COMPARE(int(f->sent(kUsers).size()), loadsBefore + 1);
        QTRY_VERIFY(loaded());
        QTRY_VERIFY(quickfind::atRest(window()));
        // Compared exactly after the reload: even a small shift would move the card away from
        // under the finger.
        QCOMPARE(list->property("contentY").toReal(), contentY);
        int after = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, after), Q_ARG(qreal, 10),
                                  Q_ARG(qreal, contentY + 60));
        // The same position could still show other cards if heights above had changed, so the card
        // there is compared as well.
        QCOMPARE(after, first);
        bool shown = false;
        // Shows that the reload really brought new data. A list that ignored the reply would keep
        // its place too.
        for (QQuickItem *detail : quickfind::all(list, QStringLiteral("tenantDetail")))
            shown = shown
                    || (detail->isVisible()
                        && detail->property("text").toString().contains(QStringLiteral("剩余: 40天")));
        QVERIFY(shown);
    }

    void subAccountFormOpensAndClosesInPlace()
    {
        // The first creation that reaches the server is refused. The reply is exchanged for a
        // success further down.
        f->json("POST /api/desktop/sub-accounts", R"({"msg":"用户名已存在"})", 400);
        open(QStringLiteral("subAccounts"));
        QVERIFY(tap(QStringLiteral("subAccountsToggleCreate")));
        QQuickItem *name = waitOnScreen(QStringLiteral("subAccountUsername"));
        QVERIFY(name);
        // The field's upper left corner in the window, against which later openings are measured.
        const QPointF firstPlace = name->mapToScene(QPointF());
        const QPointF togglePlace = waitOnScreen(QStringLiteral("subAccountsToggleCreate"))->mapToScene(QPointF());

        // "收起" closes it; opened again, every field is where it was, and a tap reaches the field it aims at.
        QVERIFY(tap(QStringLiteral("subAccountsToggleCreate")));
        // The closing has to be finished before the next tap on the same button, or that tap would
        // meet a form in between two states.
        QTRY_VERIFY(!ops()->property("showCreate").toBool());
        QTRY_VERIFY(quickfind::atRest(window()));
        // Its label changes width; its row stays.
        QCOMPARE(waitOnScreen(QStringLiteral("subAccountsToggleCreate"))->mapToScene(QPointF()).y(), togglePlace.y());
        QVERIFY(tap(QStringLiteral("subAccountsToggleCreate")));
        QTRY_VERIFY(ops()->property("showCreate").toBool());
        QTRY_VERIFY(quickfind::atRest(window()));
        // The same item is asked again, so the field has to survive the closing and come back in
        // its old place.
        QCOMPARE(name->mapToScene(QPointF()), firstPlace);
        QVERIFY(typeInto(QStringLiteral("subAccountUsername"), QStringLiteral("agent")));
        // The text arrives under "username", so the tap hit the field it was aimed at and not a
        // neighbour that had slid over it.
        QCOMPARE(ops()->property("username").toString(), QStringLiteral("agent"));

        // What does not close it: a check that fails, a refusal, the header's reload; the texts stay.
        QVERIFY(tap(QStringLiteral("subAccountCreate")));
        // Just the name is filled in, so the form's own check refuses it.
        QTRY_COMPARE(f->toasts.last(), QStringLiteral("E:请完整填写并至少选择一个授权实例"));
        QVERIFY(typeInto(QStringLiteral("subAccountEmail"), QStringLiteral("a@b.example")));
        QVERIFY(typeInto(QStringLiteral("subAccountCode"), QStringLiteral("123456")));
        QVERIFY(typeInto(QStringLiteral("subAccountPassword"), QStringLiteral("agentpass1")));
        QVERIFY(tap(QStringLiteral("subAccountCreate")));
        // Now the form is complete and the refusal comes from the server, whose message is shown
        // as it was sent.
        QTRY_COMPARE(f->toasts.last(), QStringLiteral("E:用户名已存在"));
        QVERIFY(tap(QStringLiteral("opsReload")));
        QTRY_VERIFY(loaded());
        QTRY_VERIFY(quickfind::atRest(window()));
        QVERIFY(ops()->property("showCreate").toBool());
        QCOMPARE(waitOnScreen(QStringLiteral("subAccountUsername"))->property("text").toString(),
                 QStringLiteral("agent"));
        // Neither the refusals nor the reload may shift the form.
        QCOMPARE(name->mapToScene(QPointF()), firstPlace);

        // A creation that succeeds closes it and empties the texts.
        f->json("POST /api/desktop/sub-accounts", R"({"ok":true})");
        // The create button was tapped a moment ago, and another tap too soon could be taken for
        // the second half of a double tap and dropped.
        waitOutWriteWindow();
        QVERIFY(tap(QStringLiteral("subAccountCreate")));
        QTRY_COMPARE(f->toasts.last(), QStringLiteral("S:子账号创建成功"));
        QTRY_VERIFY(!ops()->property("showCreate").toBool());
        // Emptied on success alone; after the refusals above, the texts were still there.
        QCOMPARE(ops()->property("username").toString(), QString());
        // Opened again after the creation and its reload: still in place.
        QTRY_VERIFY(loaded());
        QVERIFY(tap(QStringLiteral("subAccountsToggleCreate")));
        QTRY_VERIFY(ops()->property("showCreate").toBool());
        QTRY_VERIFY(quickfind::atRest(window()));
        QCOMPARE(waitOnScreen(QStringLiteral("subAccountUsername"))->mapToScene(QPointF()), firstPlace);
        QVERIFY(typeInto(QStringLiteral("subAccountUsername"), QStringLiteral("b")));
        QCOMPARE(ops()->property("username").toString(), QStringLiteral("b"));
    }

    void oneToastAboveTheSheet()
    {
        open(QStringLiteral("subAccounts"));
        // An empty form is the shortest way to a toast, as its check fails without any request.
        QVERIFY(tap(QStringLiteral("subAccountsToggleCreate")));
        QVERIFY(tap(QStringLiteral("subAccountCreate")));
        QTRY_COMPARE(f->toasts, QStringList{QStringLiteral("E:请完整填写并至少选择一个授权实例")});
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = quickfind::item(window(), QStringLiteral("toastCard"), true)) != nullptr);
        // The slide has to be finished before the card is measured, or it would still be on its
        // way at the comparison with the buttons.
        QTRY_COMPARE(card->property("slide").toReal(), 1.0);
        // One toast in the whole window.
        int shown = 0;
        for (QQuickItem *c : quickfind::all(window()->contentItem(), QStringLiteral("toastCard")))
            shown += c->isVisible() ? 1 : 0;
        QCOMPARE(shown, 1);
        // Above the sheet and its dim layer: drawn in the overlay layer, after every popup there.
        QQuickItem *overlayLayer = card->parentItem()->parentItem();
        QVERIFY(overlayLayer && overlayLayer->inherits("QQuickOverlay"));
        // The toast's container needs a higher z than its siblings in that layer. Equal values
        // would leave the order to the stacking of the children, which changes as popups open.
        for (QQuickItem *sibling : overlayLayer->childItems()) {
            if (sibling != card->parentItem())
                QVERIFY(sibling->z() < card->parentItem()->z());
        }
        // Clear of the sheet's header buttons.
        const QRectF toast = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        for (const QString &name : {QStringLiteral("opsReload"), QStringLiteral("opsClose")}) {
            QQuickItem *button = quickfind::item(window(), name, true);
            QVERIFY(button);
            // The toast may cover the sheet but not these two buttons, which have to stay within
            // reach while it shows.
            QVERIFY2(!toast.intersects(button->mapRectToScene(QRectF(0, 0, button->width(), button->height()))),
                     qPrintable(name));
        }
    }

    void countsBeyondDoublePrecisionShowExactly()
    {
        // 9007199254740993 is 2 to the power of 53 plus 1, the first whole number a double cannot
        // hold; it would turn into ...992. It is sent both as a number and as a string, and both
        // have to come out unchanged.
        f->json(kLogs, R"({"stats":{"total":9007199254740993,"success":"9007199254740993","failed":1},
                           "total":9007199254740993,"items":[{"result":"success","outcome_label":"通过"}]})");
        open(QStringLiteral("verifyLogs"));
        QStringList counters;
        for (QQuickItem *c : quickfind::all(section(), QStringLiteral("logsCounter")))
            counters << c->property("text").toString();
        QCOMPARE(counters, (QStringList{"9007199254740993", "9007199254740993", "1"}));
        QQuickItem *label = nullptr;
        QTRY_VERIFY((label = quickfind::item(section(), QStringLiteral("pagerLabel"), true)) != nullptr);
        // With 30 entries on a page, 300239975158033 pages hold ...990 of them, and the remaining
        // three need one page more, hence ...034.
        QCOMPARE(label->property("text").toString(),
                 QStringLiteral("第 1/300239975158034 页 · 共 9007199254740993 条"));
    }

    void rowStateShowsAfterTheSameRowsComeBack_data()
    {
        // A row taps `change`, reads `property` of the item `shows`, does the taps in `reload`,
        // and waits for the request `read`. `changed` and `reloaded` are the values expected
        // before and after.
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("open");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("shows");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("changed");
        QTest::addColumn<QStringList>("reload");
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QVariant>("reloaded");
        const QStringList form{QStringLiteral("subAccountsToggleCreate")};
        // An order's box is told by the name of the icon it draws, ticked or not.
        const QVariant ticked(QStringLiteral("checkmark.square.fill"));
        const QVariant unticked(QStringLiteral("square"));
        // clang-format off
        QTest::newRow("order, 对账") << "orders" << QStringList() << "orderCheck" << "orderCheckMark" << QByteArray("name") << ticked << QStringList{"ordersReconcile"} << kOrders << unticked;
        QTest::newRow("order, 下一页") << "orders" << QStringList() << "orderCheck" << "orderCheckMark" << QByteArray("name") << ticked << QStringList{"pagerNext"} << kOrders << unticked;
        QTest::newRow("order, 查询") << "orders" << QStringList() << "orderCheck" << "orderCheckMark" << QByteArray("name") << ticked << QStringList{"ordersSearch"} << kOrders << unticked;
        // This command asks first, so the alert's button is part of the way to the reload.
        QTest::newRow("order, 清理") << "orders" << QStringList() << "orderCheck" << "orderCheckMark" << QByteArray("name") << ticked << QStringList{"ordersDeleteUnpaid", "alertConfirm"} << kOrders << unticked;
        QTest::newRow("order, center reload") << "orders" << QStringList() << "orderCheck" << "orderCheckMark" << QByteArray("name") << ticked << QStringList{"opsReload"} << kOrders << unticked;
        // The load chooses the instances, so the tap takes one away and the reload chooses it
        // again. This runs opposite to the orders, where the reload empties the selection.
        QTest::newRow("instance chip, refilled") << "subAccounts" << form << "subAccountInstance0" << "subAccountInstance0" << QByteArray("active") << QVariant(false) << QStringList{"opsReload"} << kSoftware << QVariant(true);
        // clang-format on
    }

    /// A reload that brings the same rows back redraws what the rows show of the section's state: a selection
    /// the load emptied, an instance it chose again.
    void rowStateShowsAfterTheSameRowsComeBack()
    {
        QFETCH(QString, tab);
        QFETCH(QStringList, open);
        QFETCH(QString, change);
        QFETCH(QString, shows);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, changed);
        QFETCH(QStringList, reload);
        QFETCH(QByteArray, read);
        QFETCH(QVariant, reloaded);
        // One row out of a claimed total of 100: the pager offers a next page, and each load
        // returns the very same row. A view that redraws only on changed data would keep the old
        // tick.
        f->json(kOrders, orders(1, 100));
        // The fetched column `open` hides the method of that name here, so the method has to be
        // called through `this`.
        this->open(tab);
        for (const QString &name : open)
            QVERIFY(tap(name));
        // Looks the item up anew for each reading, as a reload may have put another delegate in
        // its place. The text for a missing item equals none of the expected values and shows in
        // the failure message.
        const auto shown = [&] {
            QQuickItem *item = waitOnScreen(shows);
            return item ? item->property(property) : QVariant(QStringLiteral("<not on screen>"));
        };
        QVERIFY(tap(change));
        QTRY_COMPARE(shown(), changed);
        // The pager stands below the rows and has to be scrolled into view before it can be
        // tapped.
        if (reload.contains(QStringLiteral("pagerNext")))
            scrollToEnd();
        tapAndReload(reload, read);
        QCOMPARE(shown(), reloaded);
        if (tab == QLatin1String("orders")) {
            // The model's own count is checked beside the icon: an unticked box over a kept
            // selection would let a command hit orders the user no longer sees as chosen.
            QCOMPARE(ops()->property("selectionCount").toInt(), 0);
            QVERIFY(waitOnScreen(QStringLiteral("ordersSelectPage")));
            // The box is drawn as it is: a tap ticks it.
            QVERIFY(tap(change));
            // If the model had still held the order, this tap would have removed it and left 0.
            QTRY_COMPARE(ops()->property("selectionCount").toInt(), 1);
            QCOMPARE(shown(), changed);
        }
    }

    void newPageStartsAtItsTop_data()
    {
        // `reply` is the first page and stays as the standing answer, while `second` is queued for
        // one read.
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("second");
        // clang-format off
        QTest::newRow("orders") << "orders" << kOrders << orders(40, 100) << orders(40, 100, 41);
        QTest::newRow("verification logs") << "verifyLogs" << kLogs << logs(30, 100) << logs(30, 100, 31);
        // clang-format on
    }

    /// "下一页" and "上一页" tapped at the foot of a page: the new page shows from its top, header first.
    void newPageStartsAtItsTop()
    {
        QFETCH(QString, tab);
        QFETCH(QByteArray, read);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, second);
        f->json(read, reply);
        open(tab);
        // Page 2 holds other rows.
        f->queue(read, Reply::json(second));
        auto *list = qobject_cast<QQuickItem *>(section());
        QVERIFY(list);
        // The next page takes the queued reply; going back gets the standing first page again.
        for (const QString &button : {QStringLiteral("pagerNext"), QStringLiteral("pagerPrevious")}) {
            scrollToEnd();
            // Guards the check below, which would prove nothing if the list had been at its top
            // all along.
            QVERIFY(!list->property("atYBeginning").toBool());
            tapAndReload({button}, read);
            QVERIFY2(list->property("atYBeginning").toBool(), qPrintable(button));
        }
        // The last read asked for page 1, so the second button really went back.
        QCOMPARE(AdminOpsFixture::query(f->sent(read).last()).value("page"), QStringLiteral("1"));
    }

    void ordersHeaderLaidOutHoweverOpened_data()
    {
        // Empty when the center opens directly on the orders; otherwise the section that is shown
        // first.
        QTest::addColumn<QString>("from");
        // clang-format off
        QTest::newRow("from the dashboard") << "";
        QTest::newRow("by its chip from 租户管理") << "tenants";
        QTest::newRow("by its chip from 子账号") << "subAccounts";
        // clang-format on
    }

    /// The summary card holds what the reply puts in it, however the section was opened: the pill around its
    /// counts, the benchmark chips around their texts, every text inside the card.
    void ordersHeaderLaidOutHoweverOpened()
    {
        QFETCH(QString, from);
        // Takes the generated rows and adds the summary, so that the card has counts, amounts and
        // benchmarks to lay out.
        QJsonObject reply = QJsonDocument::fromJson(orders(3, 163)).object();
        reply.insert("summary",
                     QJsonDocument::fromJson(R"({"scope_label":"全部时间实收","amounts_yuan":{"paid":"12860.00"},
            "counts":{"all":163,"paid":109,"pending":27,"expired":27},
            "benchmarks":{"today":{"count":4,"amount_yuan":"396.00"},"month":{"count":38,"amount_yuan":"3620.00"},
                          "year":{"count":109,"amount_yuan":"12860.00"}}})")
                         .object());
        f->json(kOrders, QJsonDocument(reply).toJson(QJsonDocument::Compact));
        open(from.isEmpty() ? QStringLiteral("orders") : from);
        if (!from.isEmpty()) {
            QVERIFY(tap(QStringLiteral("opsTab-orders")));
            // The section's own name is awaited before loaded(), which could otherwise still
            // answer for the section being left.
            QTRY_COMPARE(section()->objectName(), QStringLiteral("ordersSection"));
            QTRY_VERIFY(loaded());
            QTRY_VERIFY(quickfind::atRest(window()));
        }
        QQuickItem *card = waitOnScreen(QStringLiteral("ordersSummaryCard"));
        QVERIFY(card);
        QQuickItem *pill = quickfind::item(card, QStringLiteral("ordersSummaryPill"));
        QVERIFY(pill);
        QCOMPARE(pill->property("text").toString(), QStringLiteral("已付 109 · 待付 27"));
        // An item narrower than its implicit width squeezes or cuts its text. This can happen when
        // the width was settled before the reply arrived, which is why the ways of opening are
        // compared.
        QCOMPARE_GE(pill->width(), pill->implicitWidth());
        for (const char *key : {"today", "month", "year"}) {
            QQuickItem *chip = quickfind::item(card, QStringLiteral("orderBench-") + QLatin1String(key));
            QVERIFY(chip);
            // The same check for the benchmark chips, by height this time, as their texts stand
            // above each other.
            QCOMPARE_GE(chip->height(), chip->implicitHeight());
        }
        // Half a point of tolerance on each side allows for rounding in the positions.
        const QRectF bounds = screenharness::sceneRect(card).adjusted(-0.5, -0.5, 0.5, 0.5);
        // Walks the card's items from top to bottom. A named std::function is needed because the
        // lambda calls itself. Invisible branches are skipped whole, since their texts take no
        // part in the layout on screen.
        const std::function<void(QQuickItem *)> inside = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            if (item->inherits("QQuickText"))
                QVERIFY2(bounds.contains(screenharness::sceneRect(item)),
                         qPrintable(item->property("text").toString()));
            for (QQuickItem *child : item->childItems())
                inside(child);
        };
        inside(card);
    }

    void sectionOpensAtItsTop_data()
    {
        // Each section gives two rows, one opened directly and one reached from another section.
        QTest::addColumn<QString>("from"); // empty: the center opens on the section
        QTest::addColumn<QString>("tab");
        for (AdminOpsSection::Value section : AdminOpsSection::allCases()) {
            const QString raw = AdminOpsSection::rawValue(section);
            QTest::addRow("%s", qPrintable(raw)) << QString() << raw;
            // The starting section has to differ from the target, or there would be no switch. The
            // sub-accounts are therefore reached from the logs, the rest from the sub-accounts.
            const QString from = section == AdminOpsSection::SubAccounts ? QStringLiteral("verifyLogs")
                                                                         : QStringLiteral("subAccounts");
            QTest::addRow("%s by its chip", qPrintable(raw)) << from << raw;
        }
    }

    /// However a section comes on screen, the first thing it shows is its top: the margin above its header.
    void sectionOpensAtItsTop()
    {
        QFETCH(QString, from);
        QFETCH(QString, tab);
        // The monitor's reply is set here because init() has none for it.
        f->json(kMonitor, R"({"cpu_percent":12,"db_stats":{"cards":"1 MB"}})");
        QJsonObject reply = QJsonDocument::fromJson(orders(40, 163)).object();
        reply.insert("summary",
                     QJsonDocument::fromJson(R"({"scope_label":"全部时间实收","counts":{"all":163}})").object());
        f->json(kOrders, QJsonDocument(reply).toJson(QJsonDocument::Compact));
        // The section is on screen for 300 ms before its rows come. Its place then has to hold
        // while the header and the rows grow into it.
        for (const QByteArray &read : {kSubs, kLogs, kOrders, kUsers, kCodes, kMonitor, kBlacklist})
            f->replies[read].delayMs = 300;
        open(from.isEmpty() ? tab : from);
        if (!from.isEmpty()) {
            // Goes through the controller, as some chips lie outside the visible part of the strip
            // and could not be tapped without scrolling.
            QMetaObject::invokeMethod(controller(), "selectSection", Q_ARG(QString, tab));
            QTRY_COMPARE(activeSectionRaw(controller()), tab);
            QTRY_VERIFY(loaded());
            QTRY_VERIFY(quickfind::atRest(window()));
        }
        QQuickItem *list = section();
        QVERIFY(list);
        // The header lies above the first row, so the content starts at a negative originY, and
        // the margin comes on top of that. A header of 200 with a margin of 16 puts the top at
        // -216, not at 0.
        const qreal top = list->property("originY").toReal() - list->property("topMargin").toReal();
        QCOMPARE(list->property("contentY").toReal(), top);
    }

    /// A header that grows while the section is at its top (the orders' filters opened) keeps its first line on
    /// screen; one the user scrolled away from stays where it was left.
    void growingHeaderKeepsItsTop()
    {
        QJsonObject reply = QJsonDocument::fromJson(orders(40, 163)).object();
        reply.insert("summary",
                     QJsonDocument::fromJson(R"({"scope_label":"全部时间实收","counts":{"all":163}})").object());
        f->json(kOrders, QJsonDocument(reply).toJson(QJsonDocument::Compact));
        open(QStringLiteral("orders"));
        QTRY_VERIFY(loaded());
        QTRY_VERIFY(quickfind::atRest(window()));
        QQuickItem *list = section();
        QVERIFY(list);
        QObject *ops = list->property("sectionModel").value<QObject *>();
        QVERIFY(ops);
        // Worked out anew at each call, because originY moves as the header grows.
        const auto top = [list] { return list->property("originY").toReal() - list->property("topMargin").toReal(); };
        const qreal before = list->property("originY").toReal();
        QMetaObject::invokeMethod(ops, "toggleMoreFilters");
        // The header grows upwards from the first row, so originY falls. The 20 points make sure
        // that whole rows were added and not just a rounding difference.
        QTRY_VERIFY(list->property("originY").toReal() < before - 20); // the filters' rows are in the header
        // The position has to follow the new origin. Had it stayed, the rows would stand still and
        // the header's first line would slip out above the edge.
        QTRY_COMPARE(list->property("contentY").toReal(), top());
    }

    /// The orders' rows come after a page without any: the section stays at its top, the summary's first line on
    /// screen.
    void chosenChipStaysInView_data()
    {
        QTest::addColumn<QString>("tab");
        // clang-format off
        QTest::newRow("系统监控") << "monitor";
        QTest::newRow("设备黑名单") << "deviceBlacklist";
        // clang-format on
    }

    /// The strip scrolled to its end and a chip there chosen: the strip stays where it is, the chip in view.
    void chosenChipStaysInView()
    {
        QFETCH(QString, tab);
        open(QStringLiteral("subAccounts"));
        QQuickItem *strip = waitOnScreen(QStringLiteral("opsChipStrip"));
        QVERIFY(strip);
        // Starts 30 points inside the right end of the strip, which leaves room to pull 300 points
        // to the left.
        const QPointF from = strip->mapToScene(QPointF(strip->width() - 30, strip->height() / 2));
        quickfind::drag(window(), from, from - QPointF(300, 0), 20);
        QTRY_VERIFY(quickfind::atRest(window()));
        QVERIFY(strip->property("atXEnd").toBool());
        // Taken at rest, as the place the strip has to keep after the tap.
        const qreal end = strip->property("contentX").toReal();

        QQuickItem *chip = quickfind::item(strip, QStringLiteral("opsTab-") + tab);
        QVERIFY(chip);
        quickfind::click(chip);
        QTRY_COMPARE(activeSectionRaw(controller()), tab);
        QTRY_VERIFY(quickfind::atRest(window()));
        // Two frames more: a jump back to the strip's start would be drawn by then.
        QSignalSpy frames(window(), &QQuickWindow::frameSwapped);
        // Asks for a frame and waits for it, twice. Without the request an unchanged window might
        // draw nothing, and the wait would run out.
        for (int drawn = 1; drawn <= 2; ++drawn) {
            window()->update();
            QTRY_VERIFY(frames.size() >= drawn);
        }
        QTRY_VERIFY(quickfind::atRest(window()));
        QCOMPARE(strip->property("contentX").toReal(), end);
        // The chip now standing there is the chosen one, whole inside the strip.
        chip = quickfind::item(strip, QStringLiteral("opsTab-") + tab);
        QVERIFY(chip);
        // The whole chip has to lie within the strip, which is stricter than the centre test the
        // other lookups use.
        const QRectF shown = screenharness::sceneRect(strip);
        QVERIFY2(shown.contains(screenharness::sceneRect(chip)), qPrintable(tab));
    }

    void orderTimeIsShownWhole()
    {
        // A long owner name and a long payment name make the line as wide as it gets, so the time
        // at its end is the part most likely to be cut.
        f->json(
            kOrders,
            R"({"total":1,"items":[{"id":7,"status":"paid","status_label":"已支付","order_no_display":"VT20261215-0501",
            "amount_display":"¥1299.00","plan_label":"年卡订阅","provider_label":"虎皮椒扫码","owner_username":"studio-lin-longname",
            "paid_at":"2026-12-15T12:00:00Z"}]})");
        open(QStringLiteral("orders"));
        QQuickItem *row = waitOnScreen(QStringLiteral("orderRow"));
        QVERIFY(row);
        QString shown;
        // The line is made of several items. None may be shortened with an ellipsis, and together
        // they give the text compared below.
        for (QQuickItem *part : quickfind::all(row, QStringLiteral("orderMetaPart"))) {
            QVERIFY2(!part->property("truncated").toBool(), qPrintable(part->property("text").toString()));
            shown += part->property("text").toString();
        }
        // Noon in UTC falls on 15 December in the time zones from UTC-12 to UTC+11, so the date
        // holds on differently set machines. The hour is left out for the same reason.
        QVERIFY2(shown.contains(QStringLiteral(" · 2026-12-15 ")), qPrintable(shown));
        QVERIFY(shown.startsWith(QStringLiteral("studio-lin-longname · 年卡订阅 · 虎皮椒扫码 · ")));
    }
};

// The tests open a window, so they need the full application object and not the guiless one the
// helpers' tests get by with.
QTEST_MAIN(TestAdminOpsScreen)
#include "tst_adminops_screen.moc"
