/*
 * Drives the billing model through real HTTP requests against a local TLS server, then checks what
 * the model publishes and what reaches the server. Before a test, the fixture builds a server, a
 * client and a table of replies, and installs the client as the shared one through which the model
 * sends its requests. A test typically loads the model, swaps one reply in the table, runs one of
 * the model's coroutines to its end with runTask, and compares state, request counts and toasts.
 * Link opening is replaced by a recorder, so no browser starts.
 */
#include "APIClient.h"
#include "StartedRequests.h"
#include "BillingViewModel.h"
#include "JsonFixture.h"
#include "LinkOpener.h"
#include "Notifications.h"
#include "RunTask.h"
#include "TlsTestServer.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

// Lets a Reply travel in a test data table: addColumn and QFETCH carry values as QVariant, which
// needs the type registered here, outside the unnamed namespace and before its first use as a
// column.
Q_DECLARE_METATYPE(Reply)

namespace {

// The 12 days are read back after a load. The plan text is what the caption is made from, because
// the trial flag is off.
const QByteArray StatusBody = R"({"active": true, "on_trial": false, "plan": "monthly",
    "expires_at": "2030-01-01T00:00:00Z", "days_left": 12})";
// The order matters: row 0 is the monthly plan that checkouts send, and row 1 is the trial plan
// with zero days. Three of the four channels are configured, so three chips are expected. The
// spelling of the trial price, including its space, is also searched for and replaced by the list
// test.
const QByteArray PlansBody =
    "{\"plans\": [{\"plan\": \"monthly\", \"label\": \"月卡\", \"price_fen\": 9900, \"days\": 30},\n"
    "    {\"plan\": \"trial\", \"label\": \"体验\", \"price_fen\": 100, \"days\": 0, \"tag\": \"新\"}],\n"
    "    \"wechat_configured\": true, \"alipay_configured\": true, \"xunhupay_configured\": false, "
    "\"opcpay_configured\": true,\n"
    "    \"default_provider\": \"alipay\", \"shop\": {\"enabled\": true, \"url\": \"https://shop.alipay.com/x\", "
    "\"label\": \"\"}}";

// Builds an orders reply with one order per status, numbered NO1, NO2 and so on in the given
// order. The numbers let the list test tell a moved row from a changed one.
QByteArray ordersBody(const QStringList &statuses)
{
    QJsonArray list;
    int n = 0;
    for (const QString &s : statuses)
        list.append(QJsonObject{{QStringLiteral("out_trade_no"), QStringLiteral("NO%1").arg(++n)},
                                {QStringLiteral("amount_fen"), 1990},
                                {QStringLiteral("status"), s},
                                {QStringLiteral("created_at"), QStringLiteral("2024-05-01T08:00:00Z")}});
    return QJsonDocument(QJsonObject{{QStringLiteral("orders"), list}}).toJson(QJsonDocument::Compact);
}

// A body that is not a JSON object, or is empty, gives an empty object, so a request that was not
// sent shows up as a failed comparison.
QJsonObject bodyOf(const RecordedRequest &r) { return QJsonDocument::fromJson(r.body).object(); }

} // namespace

/// The renewal tab's model against the scripted server: the load, the channel rule, checkout, redemption,
/// and the flows behind the buy and confirm buttons.
class TestBillingViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<TlsTestServer> m_server;
    // Built from the server's settings and lent to the shared slot as a raw pointer. The fixture
    // keeps ownership, so the slot has to be emptied before this is reset.
    std::unique_ptr<APIClient> m_client;
    QHash<QByteArray, Reply> m_replies; // by path
    // The links handed to the opener, in order. A link refused by the allow check must not appear
    // here.
    QList<QUrl> m_opened;

    void serve()
    {
        // The table is looked up when a request arrives, not when the handler is set, so a test
        // can replace a reply between two loads without calling this again. A path without an
        // entry gets an empty 404.
        m_server->setHandler([this](const RecordedRequest &r) { return m_replies.value(r.path(), Reply::empty(404)); });
    }

    // Counts since init, so the requests of the first load are included. The cast to int lets
    // QCOMPARE, which wants equal types on both sides, take plain numbers.
    int countOf(const QByteArray &path) const { return int(m_server->requestsTo(path).size()); }

    // Returns a default request when none came, so the checks on its body and headers fail
    // normally instead of reading past an empty list.
    RecordedRequest lastTo(const QByteArray &path) const
    {
        const QList<RecordedRequest> to = m_server->requestsTo(path);
        return to.isEmpty() ? RecordedRequest{} : to.last();
    }

    /// A model after one successful load.
    std::unique_ptr<BillingViewModel> loaded()
    {
        auto model = std::make_unique<BillingViewModel>();
        // This leaves one request on the count of status, plans and orders, which is why later
        // tests expect 2 after one reload.
        runTask(model->load());
        return model;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so rows share no cookies,
    // counts or replies. The server comes first because the client's settings are derived from it.
    void init()
    {
        m_server = std::make_unique<TlsTestServer>();
        QVERIFY2(m_server->isReady(), qPrintable(m_server->errorText()));
        m_client = std::make_unique<APIClient>(testSettings(*m_server));
        // A CSRF token for the posts, as the back end's cookie.
        m_client->restoreCookies({{QStringLiteral("csrf_token"), QStringLiteral("tok"), std::nullopt}});
        // The models below are built without a client argument, so this has to be in place before
        // a request is made.
        APIClient::setShared(m_client.get());
        // The default answers: one successful load gives two plans and two orders, one of them
        // unfinished. Tests override single entries.
        m_replies = {{"/api/billing/status", Reply::json(StatusBody)},
                     {"/api/billing/plans", Reply::json(PlansBody)},
                     {"/api/billing/orders", Reply::json(ordersBody({"paid", "pending"}))}};
        serve();
        m_opened.clear();
        LinkOpener::setAllowCheck([](const QUrl &url) {
            return url.host().endsWith(QLatin1String("alipay.com")) && url.scheme() == u"https";
        });
        // Returning true reports the link as opened. The shop test swaps in an opener that returns
        // false to reach the other branch.
        LinkOpener::setOpener([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
    }

    // Undoes init in reverse: the shared pointer is cleared before the client it points to is
    // destroyed, and the client goes before its server. The client may already be gone after the
    // cancellation test, and resetting an empty pointer does nothing.
    void cleanup()
    {
        LinkOpener::setAllowCheck({});
        LinkOpener::setOpener({});
        APIClient::setShared(nullptr);
        m_client.reset();
        m_server.reset();
    }

    void loadPublishesAllThree()
    {
        auto model = loaded();
        // One request for each of the three paths; a retry or a duplicate fetch would raise the
        // count.
        QCOMPARE(m_server->requestCount(), 3);
        QVERIFY(model->hasLoadedOnce());
        QCOMPARE(model->status().daysLeft, 12);
        QCOMPARE(model->statusCaption(), QStringLiteral("月卡订阅"));
        QCOMPARE(model->plans()->rowCount(), 2);
        QCOMPARE(model->orderCount(), 2);
        // The catalog names alipay as default and nothing was chosen before, so the load selects
        // it. The expected value is wrapped because the model returns an optional and QCOMPARE
        // needs matching types.
        QCOMPARE(model->selectedProvider(), std::optional(PaymentProvider::Alipay));
        QStringList chips;
        for (const QVariant &chip : model->providerChips())
            chips.append(chip.toMap().value(QStringLiteral("label")).toString());
        // The chips leave out the channel whose flag is false and follow a fixed order, with the
        // default channel second rather than moved to the front.
        QCOMPARE(chips,
                 (QStringList{QStringLiteral("微信支付"), QStringLiteral("支付宝"), QStringLiteral("在线支付")}));
        QVERIFY(model->shopVisible());
        // The catalog's shop label is an empty string, so the built-in title stands in for it.
        QCOMPARE(model->shopRowTitle(), QStringLiteral("前往店铺购买"));
        QCOMPARE(model->shopButtonTitle(), QStringLiteral("打开购买店铺"));

        // With zero days there is no price per day to compute, so a dash is shown instead of
        // dividing by zero.
        const QModelIndex trial = model->plans()->index(1);
        QCOMPARE(trial.data(BillingPlanListModel::ValidityTextRole).toString(), QStringLiteral("0 天有效期"));
        QCOMPARE(trial.data(BillingPlanListModel::PerDayTextRole).toString(), QStringLiteral("—"));
        const QModelIndex monthly = model->plans()->index(0);
        // Prices arrive in fen, a hundredth of a yuan: 9900 becomes ¥99.00, and 9900 / 30 days =
        // 330 fen becomes ¥3.30 a day.
        QCOMPARE(monthly.data(BillingPlanListModel::PriceTextRole).toString(), QStringLiteral("¥99.00"));
        QCOMPARE(monthly.data(BillingPlanListModel::PerDayTextRole).toString(), QStringLiteral("约 ¥3.30/天"));
    }

    void failedRequestChangesNothing()
    {
        auto model = loaded();
        // A channel other than the catalog's default, so a silent return to the default during the
        // failed load would be noticed.
        model->selectProvider(PaymentProvider::Wechat);
        m_replies["/api/billing/plans"] = Reply::json(R"({"msg": "套餐服务不可用"})", 503);
        // This request succeeds with no orders. If replies were published one by one the count
        // would drop to 0; that it stays 2 shows a load is applied as a whole or not at all.
        m_replies["/api/billing/orders"] = Reply::json(ordersBody({}));
        runTask(model->load());
        QCOMPARE(model->errorMessage(), QStringLiteral("套餐服务不可用"));
        QCOMPARE(model->orderCount(), 2);
        QCOMPARE(model->plans()->rowCount(), 2);
        QCOMPARE(model->selectedProvider(), std::optional(PaymentProvider::Wechat));
    }

    // The first failure in the order status, catalog, orders is reported, and ends the requests after it.
    void firstFailureEndsTheRest()
    {
        // The delay gives the catalog's 503 a chance to arrive before this 500. The status message
        // must still be the one reported, since the order of the requests decides and not the
        // order of arrival.
        m_replies["/api/billing/status"] = Reply::json("{\"msg\": \"状态服务不可用\"}", 500).after(100);
        m_replies["/api/billing/plans"] = Reply::json("{\"msg\": \"套餐服务不可用\"}", 503);
        // This reply does not come, so a load that waited for all three answers would run into the
        // limit given to runTask.
        m_replies["/api/billing/orders"] = Reply::hang();
        BillingViewModel model;
        runTask(model.load(), 5000);
        QCOMPARE(model.errorMessage(), QStringLiteral("状态服务不可用"));
        QVERIFY(!model.isLoading());
        // A failed first load does not count as loaded, though the loading flag has been lowered
        // again.
        QVERIFY(!model.hasLoadedOnce());
    }

    void chosenChannelIsKeptValid_data()
    {
        QTest::addColumn<int>("chosen"); // -1: none
        QTest::addColumn<QByteArray>("catalog");
        QTest::addColumn<int>("expected");
        // The default names a channel that is not configured, so the rule has to fall back to the
        // first configured one.
        const QByteArray onlyWechat = R"({"wechat_configured": true, "default_provider": "alipay"})";
        // The flags are texts here, and both "1" and "yes" must count as configured. The two rows
        // that use this catalog expect Wechat and Alipay, so each flag is needed once.
        const QByteArray wechatAlipay =
            R"({"wechat_configured": "1", "alipay_configured": "yes", "default_provider": "alipay"})";
        // clang-format off
        QTest::newRow("default not configured: first") << -1 << onlyWechat << int(PaymentProvider::Wechat);
        // A valid choice outranks the catalog's default: Wechat stays although alipay is
        // preferred.
        QTest::newRow("chosen still configured stays") << int(PaymentProvider::Wechat) << wechatAlipay << int(PaymentProvider::Wechat);
        QTest::newRow("chosen gone: preferred") << int(PaymentProvider::Opcpay) << wechatAlipay << int(PaymentProvider::Alipay);
        // A choice made earlier is dropped when the catalog offers no channel, leaving -1 rather
        // than a stale value.
        QTest::newRow("nothing configured: none") << int(PaymentProvider::Alipay) << QByteArray("{}") << -1;
        // "OPCPAY" does not match the lower-case channel name, so the default is ignored and the
        // first configured channel wins, which is Alipay ahead of Opcpay.
        QTest::newRow("default compared exactly") << -1 << QByteArray(R"({"alipay_configured": true, "opcpay_configured": true, "default_provider": "OPCPAY"})")
                                                  << int(PaymentProvider::Alipay);
        // clang-format on
    }

    void chosenChannelIsKeptValid()
    {
        QFETCH(int, chosen);
        QFETCH(QByteArray, catalog);
        QFETCH(int, expected);
        BillingViewModel model;
        // The choice is made before the first load, so the catalog that arrives afterwards has to
        // confirm or replace it. A value of -1 leaves nothing chosen.
        model.selectProvider(chosen);
        m_replies["/api/billing/plans"] = Reply::json(catalog);
        runTask(model.load());
        QCOMPARE(model.selectedProviderValue(), expected);
    }

    void orderReplies_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("kind"); // url, qr, failure
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // Whether the orders are fetched again afterwards. In these rows that happens when a
        // payment link or code was found.
        QTest::addColumn<bool>("reloads");
        // An empty or blank "code_url" is no link: the created order's "pay_url" is used.
        // clang-format off
        QTest::newRow("empty code_url passed over")
            << Reply::json("{\"code_url\": \"\", \"pay_url\": \"https://pay.alipay.com/a\"}") << "url"
            << "https://pay.alipay.com/a" << "订单已创建，正在跳转支付" << true;
        // White space counts as blank and null as absent, so the search goes on to "url". Its
        // scheme is not a web one, so the text becomes a QR payload.
        QTest::newRow("blank code_url passed over")
            << Reply::json("{\"code_url\": \" \\n\", \"pay_url\": null, \"url\": \"alipays://platformapi/x\"}") << "qr"
            << "alipays://platformapi/x" << "请使用支付宝或微信扫码完成支付" << true;
        // Status 200 without a usable link is still a failed order. With both texts present,
        // "message" is preferred to "detail".
        QTest::newRow("no link, server message")
            << Reply::json(R"({"code_url": "", "message": "余额不足", "detail": "x"})") << "failure" << "" << "余额不足" << false;
        // A number is not converted to text, so 5 is skipped. The surrounding spaces and newline
        // are cut, as they would otherwise end up in the QR code.
        QTest::newRow("number passed over, app link trimmed")
            << Reply::json("{\"code_url\": 5, \"pay_url\": \"  weixin://wxpay/bizpayurl?pr=1 \\n\"}") << "qr"
            << "weixin://wxpay/bizpayurl?pr=1" << "请使用支付宝或微信扫码完成支付" << true;
        // QUrl lower-cases the scheme, hence the lower-case expectation. Once a link is found, the
        // server's "msg" gives way to the fixed text.
        QTest::newRow("capital scheme is a web page")
            << Reply::json("{\"url\": \"HTTPS://pay.alipay.com/x?no=1\", \"msg\": \"ignored\"}") << "url"
            << "https://pay.alipay.com/x?no=1" << "订单已创建，正在跳转支付" << true;
        // Creating an order just classifies the link, so plain http counts as a web page here. The
        // allow check comes later, in the purchase flow, which refuses the same kind of link.
        QTest::newRow("http is a web page") << Reply::json("{\"pay_url\": \"http://pay.alipay.com/x\"}") << "url"
                                            << "http://pay.alipay.com/x" << "订单已创建，正在跳转支付" << true;
        QTest::newRow("text without scheme is a QR payload") << Reply::json(R"({"url": "PAY-123456"})") << "qr"
                                                             << "PAY-123456" << "请使用支付宝或微信扫码完成支付" << true;
        QTest::newRow("html page with 200") << Reply::html("<html><body>ok</body></html>") << "failure" << ""
                                            << "下单失败，请稍后重试" << false;
        // The address inside the list must not be picked up: a top-level list is read as an object
        // without fields, so no link is found.
        QTest::newRow("a list is an empty object") << Reply::json("[\"https://pay.alipay.com/x\"]") << "failure" << ""
                                                   << "下单失败，请稍后重试" << false;
        QTest::newRow("refused with a message") << Reply::json(R"({"msg": "套餐不存在"})", 400) << "failure" << ""
                                                << "套餐不存在" << false;
        // clang-format on
    }

    void orderReplies()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(bool, reloads);
        auto model = loaded();
        m_replies["/api/billing/create_order"] = reply;
        // Row 0 is the monthly plan, which is why the posted body is the same for every data row.
        const CheckoutResult result = runTask(model->createOrder(model->plans()->items().at(0)));
        QCOMPARE(result.message, message);
        // Together the next two checks show that a result holds a page link or a QR payload but
        // not both, and neither on failure.
        QCOMPARE(result.url.has_value(), kind == u"url");
        QCOMPARE(result.qrPayload.has_value(), kind == u"qr");
        if (result.url)
            QCOMPARE(result.url->toString(), value);
        if (result.qrPayload)
            QCOMPARE(*result.qrPayload, value);
        // The first load accounts for 1, and a reload after a created order brings it to 2.
        QCOMPARE(countOf("/api/billing/orders"), reloads ? 2 : 1);
        QVERIFY(!model->isSubmitting());
        // The model's own error is set by the HTTP 400 row alone. A reply with status 200 but no
        // link reports its text through the result and leaves the error empty.
        QCOMPARE(model->errorMessage(), reply.status == 400 ? message : QString());
        const RecordedRequest post = lastTo("/api/billing/create_order");
        // Comparing the whole object also catches an extra field, not just a wrong value.
        QCOMPARE(bodyOf(post), (QJsonObject{{QStringLiteral("plan"), QStringLiteral("monthly")},
                                            {QStringLiteral("provider"), QStringLiteral("alipay")}}));
        QCOMPARE(post.header("Content-Type"), QByteArray("application/json"));
    }

    void orderWithoutChosenChannelSendsTheDefaultText()
    {
        // No channel is configured and the default is a name the model has no channel for, so
        // nothing can be selected.
        m_replies["/api/billing/plans"] = Reply::json(
            R"({"plans": [{"plan": "yearly"}], "default_provider": "wx_legacy"})");
        auto model = loaded();
        QCOMPARE(model->selectedProviderValue(), -1);
        m_replies["/api/billing/create_order"] = Reply::json(R"({"msg": "通道未配置"})");
        (void)runTask(model->createOrder(model->plans()->items().at(0)));
        // The catalog's default text is sent unchanged when no channel is selected, leaving it to
        // the server to accept or refuse the name.
        QCOMPARE(bodyOf(lastTo("/api/billing/create_order")).value(QStringLiteral("provider")).toString(),
                 QStringLiteral("wx_legacy"));
    }

    void busyDuringTheReloadAfterAnOrder()
    {
        auto model = loaded();
        m_replies["/api/billing/create_order"] = Reply::json("{\"pay_url\": \"https://pay.alipay.com/x\"}");
        QList<bool> busyAtReload;
        // Samples the busy flag at the moment the reload reaches the server, before the reply is
        // sent back. Connecting after the first load keeps that load's orders request out of the
        // list.
        connect(m_server.get(), &TlsTestServer::requestReceived, this, [&](const RecordedRequest &r) {
            if (r.path() == "/api/billing/orders")
                busyAtReload.append(model->isSubmitting());
        });
        QCoro::Task<CheckoutResult> task = model->createOrder(model->plans()->items().at(0));
        // A QCoro task runs at once up to its first suspension, so the flag must already be up
        // when the call returns, before the event loop has turned.
        QVERIFY(model->isSubmitting());
        (void)runTask(std::move(task));
        // One entry means one reload, and true means the buy button stays blocked until the new
        // orders are in, not just until the order is created.
        QCOMPARE(busyAtReload, QList<bool>{true});
        QVERIFY(!model->isSubmitting());
    }

    void redemption_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("said");
        // Extra status requests after the redemption. The rows answered with 200 reload even when
        // the code was refused; the 400 row does not.
        QTest::addColumn<int>("reloads");
        // clang-format off
        QTest::newRow("ok number 1") << " VANTREL-AAAA \n" << Reply::json(R"({"ok": 1})") << "兑换成功，订阅已延长" << 1;
        // Stricter than the channel flags: the number 1 counts as success, but the text "true"
        // does not.
        QTest::newRow("ok as text fails") << "code" << Reply::json(R"({"ok": "true"})") << "兑换失败" << 1;
        // The server's text replaces the built-in success sentence, so the extra days it names
        // reach the user.
        QTest::newRow("message wins on success") << "code" << Reply::json(R"({"ok": true, "msg": "已延长 30 天"})")
                                                 << "已延长 30 天" << 1;
        QTest::newRow("refusal with message") << "code" << Reply::json(R"({"ok": false, "msg": "兑换码已被使用"})")
                                              << "兑换码已被使用" << 1;
        QTest::newRow("not json") << "code" << Reply::html("<p>oops</p>") << "兑换失败" << 1;
        QTest::newRow("400 with message") << "code" << Reply::json(R"({"msg": "兑换码无效"})", 400) << "兑换码无效" << 0;
        // clang-format on
    }

    void redemption()
    {
        QFETCH(QString, typed);
        QFETCH(Reply, reply);
        QFETCH(QString, said);
        QFETCH(int, reloads);
        auto model = loaded();
        m_replies["/api/billing/redeem"] = reply;
        QCOMPARE(runTask(model->redeem(typed)), said);
        QCOMPARE(countOf("/api/billing/status"), 1 + reloads);
        // The code is sent without its surrounding white space: " VANTREL-AAAA " and a newline
        // become "VANTREL-AAAA".
        QCOMPARE(bodyOf(lastTo("/api/billing/redeem")), (QJsonObject{{QStringLiteral("code"), typed.trimmed()}}));
        QCOMPARE(model->errorMessage(), reply.status == 400 ? said : QString());
        QVERIFY(!model->isSubmitting());
    }

    // The code is trimmed and rejected before the busy flag is touched, so the buttons do not
    // flicker; the spy would see even a short rise and fall. The model is not loaded here, so the
    // request count must be 0.
    void blankCodeSendsNothing()
    {
        BillingViewModel model;
        QSignalSpy busy(&model, &BillingViewModel::isSubmittingChanged);
        QCOMPARE(runTask(model.redeem(QStringLiteral(" \t\n"))), QStringLiteral("请输入兑换码"));
        QCOMPARE(m_server->requestCount(), 0);
        QCOMPARE(busy.count(), 0);
    }

    // The buy button's flow: what opens, what the sheet shows, and which toast follows.
    void checkoutFlow_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("qr");
        QTest::addColumn<QString>("toast");
        // The expected toast style as a number, or -1 for no toast at all.
        QTest::addColumn<int>("style");
        // clang-format off
        QTest::newRow("allowed page opens") << Reply::json("{\"pay_url\": \"https://pay.alipay.com/p\"}")
                                            << QStringList{"https://pay.alipay.com/p"} << "" << "订单已创建，正在跳转支付"
                                            << int(ToastStyle::Success);
        // The order was created, but its page fails the allow check, so the success text must not
        // appear and the opener is not called.
        QTest::newRow("refused page is not opened, not a success")
            << Reply::json("{\"pay_url\": \"https://evil.example/p\"}") << QStringList{} << ""
            << "支付链接不在允许的域名内，未打开" << int(ToastStyle::Error);
        QTest::newRow("plain http refused") << Reply::json("{\"pay_url\": \"http://pay.alipay.com/p\"}") << QStringList{}
                                            << "" << "支付链接不在允许的域名内，未打开" << int(ToastStyle::Error);
        // The sheet itself tells the user what to do, so a toast would be a second message for the
        // same event.
        QTest::newRow("QR payload opens the sheet, no toast")
            << Reply::json("{\"code_url\": \"weixin://wxpay/bizpayurl?pr=9\"}") << QStringList{}
            << "weixin://wxpay/bizpayurl?pr=9" << "" << -1;
        QTest::newRow("failure") << Reply::json(R"({"msg": "该支付通道未配置"})", 400) << QStringList{} << ""
                                 << "该支付通道未配置" << int(ToastStyle::Error);
        // clang-format on
    }

    void checkoutFlow()
    {
        QFETCH(Reply, reply);
        QFETCH(QStringList, opened);
        QFETCH(QString, qr);
        QFETCH(QString, toast);
        QFETCH(int, style);
        ToastCenter toasts;
        auto model = loaded();
        ToastCenter::setShared(&toasts);
        m_replies["/api/billing/create_order"] = reply;
        // The purchase runs the whole chain: create the order, then open the page, fill the sheet
        // or report the failure.
        runTask(model->purchase(model->plans()->items().at(0)));
        QStringList got;
        for (const QUrl &u : m_opened)
            got.append(u.toString());
        QCOMPARE(got, opened);
        QCOMPARE(model->qrPayload(), qr);
        QCOMPARE(toasts.text(), toast);
        QCOMPARE(toasts.isShown(), style >= 0);
        if (style >= 0)
            QCOMPARE(int(toasts.style()), style);
        // Also run for the rows that opened no sheet, where closing must leave the payload empty.
        model->closeQr();
        QCOMPARE(model->qrPayload(), QString());
    }

    void redeemFieldFlow()
    {
        ToastCenter toasts;
        auto model = loaded();
        ToastCenter::setShared(&toasts);
        m_replies["/api/billing/redeem"] = Reply::json(R"({"ok": false, "msg": "兑换码已被使用"})");
        // Opened first so that the last check can show a refusal leaves the field in place for
        // another code.
        model->setShowRedeemField(true);
        model->setRedeemCode(QStringLiteral("VANTREL-USED"));
        runTask(model->submitRedemption());
        QCOMPARE(toasts.text(), QStringLiteral("兑换码已被使用"));
        // The server answered with 200 and a refusal, which is shown as information. The typed
        // code is cleared all the same.
        QCOMPARE(toasts.style(), ToastStyle::Info);
        QCOMPARE(model->redeemCode(), QString());
        QVERIFY(model->showRedeemField());
    }

    void lostSignInDuringCheckoutStillToasts()
    {
        ToastCenter toasts;
        auto model = loaded();
        ToastCenter::setShared(&toasts);
        // A 401 has two effects at once: the session notice goes out once for the whole
        // application, and the flow that was running still tells the user why it stopped.
        m_replies["/api/billing/create_order"] = Reply::empty(401);
        QSignalSpy expired(&Notifications::instance(), &Notifications::sessionExpired);
        runTask(model->purchase(model->plans()->items().at(0)));
        QCOMPARE(expired.count(), 1);
        QCOMPARE(toasts.text(), QStringLiteral("登录已失效，请重新登录"));
        // Unlike a 400, a lost sign-in leaves no error on the model.
        QCOMPARE(model->errorMessage(), QString());
    }

    void screenGoneMidCheckout()
    {
        ToastCenter toasts;
        auto model = loaded();
        ToastCenter::setShared(&toasts);
        // The delay keeps the reply outstanding until the model has been destroyed, so the
        // coroutine resumes without its owner.
        m_replies["/api/billing/create_order"] = Reply::json("{\"pay_url\": \"https://pay.alipay.com/p\"}").after(200);
        // The task is held outside the model and so survives it. After the wait the coroutine may
        // use just what it holds itself and the shared objects.
        QCoro::Task<> task = model->purchase(model->plans()->items().at(0));
        model.reset();
        runTask(std::move(task));
        // The page still opens and the toast still follows; nothing of the model is touched.
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(toasts.text(), QStringLiteral("订单已创建，正在跳转支付"));
    }

    // However the calls come, one order or redemption is sent while one runs; the ones refused say nothing.
    void oneSubmissionAtATime()
    {
        ToastCenter toasts;
        auto model = loaded();
        ToastCenter::setShared(&toasts);
        // The delay keeps the first order running while the other calls below are tried.
        m_replies["/api/billing/create_order"] = Reply::json(R"({"msg": "套餐已下架"})").after(300);
        m_replies["/api/billing/redeem"] = Reply::json(R"({"ok": true})");
        const BillingPlan plan = model->plans()->items().at(0);
        QCoro::Task<CheckoutResult> first = model->createOrder(plan);
        // Created after the first order has gone out, so that one is not counted. It watches the
        // client, where a started request shows before the server has received it.
        const StartedRequests started(m_client.get());
        QVERIFY(model->isSubmitting());

        const CheckoutResult second = runTask(model->createOrder(plan));
        // The refused call returns a default result, with no message, link or payload, so a caller
        // has nothing to show.
        QCOMPARE(second, CheckoutResult{});
        // The busy flag is shared by orders and redemptions, so a running order also blocks a
        // code. The empty text differs from the prompt that a blank code gets.
        QCOMPARE(runTask(model->redeem(QStringLiteral("VANTREL-1"))), QString());
        // The button entry points are tried as well, since they start the flows themselves and
        // could raise a toast where the plain calls would not.
        model->purchasePlan(1);
        model->setRedeemCode(QStringLiteral("VANTREL-2"));
        model->redeemField();
        QCOMPARE(model->redeemCode(), QStringLiteral("VANTREL-2")); // kept: nothing was redeemed
        QVERIFY(!toasts.isShown());
        QCOMPARE(started.count(), 0); // the refused calls started no request

        // The first order is undisturbed by the refused calls and still delivers its own message.
        QCOMPARE(runTask(std::move(first)).message, QStringLiteral("套餐已下架"));
        QCOMPARE(countOf("/api/billing/create_order"), 1);
        QCOMPARE(countOf("/api/billing/redeem"), 0);

        // Once it has ended the next one goes out.
        runTask(model->submitRedemption());
        // The code typed during the first order was kept in the field, so it is the one submitted
        // here.
        QCOMPARE(countOf("/api/billing/redeem"), 1);
        QCOMPARE(toasts.text(), QStringLiteral("兑换成功，订阅已延长"));
    }

    // A checkout or redemption cancelled mid-flight (the client goes away with the session) shows no toast.
    void cancelledSubmissionIsSilent_data()
    {
        QTest::addColumn<bool>("checkout");
        // clang-format off
        QTest::newRow("checkout") << true;
        QTest::newRow("redemption") << false;
        // clang-format on
    }

    void cancelledSubmissionIsSilent()
    {
        QFETCH(bool, checkout);
        ToastCenter toasts;
        auto model = loaded();
        ToastCenter::setShared(&toasts);
        // Both paths hang so that either data row is certain to be waiting when the client is
        // taken away.
        m_replies["/api/billing/create_order"] = Reply::hang();
        m_replies["/api/billing/redeem"] = Reply::hang();
        model->setRedeemCode(QStringLiteral("VANTREL-ABCD"));
        const QByteArray path = checkout ? "/api/billing/create_order" : "/api/billing/redeem";
        QCoro::Task<> task = checkout ? model->purchase(model->plans()->items().at(0)) : model->submitRedemption();
        // Waits until the request has reached the server. Without this the client could vanish
        // before sending, which would test a different path.
        QTRY_COMPARE(countOf(path), 1);
        // The shared slot is emptied first, so that nothing resumed by the client's destruction
        // can find a pointer to it.
        APIClient::setShared(nullptr);
        m_client.reset();
        // Destroying the client has to end the pending request and with it the task; a task left
        // waiting would run into the limit.
        runTask(std::move(task), 5000);
        QVERIFY(!toasts.isShown());
        QCOMPARE(toasts.text(), QString());
        // Cancellation must still lower the busy flag, or this model would refuse later orders and
        // codes.
        QVERIFY(!model->isSubmitting());
        QCOMPARE(model->errorMessage(), QString());
        QCOMPARE(model->qrPayload(), QString());
    }

    void scanHeadlineNamesTheApp_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("headline");
        // clang-format off
        QTest::newRow("weixin") << "weixin://wxpay/bizpayurl?pr=1" << "请使用微信 App 扫码支付";
        // The scheme is compared without regard to case, as URL schemes are.
        QTest::newRow("weixin, scheme in capitals") << "WEIXIN://wxpay/bizpayurl?pr=1" << "请使用微信 App 扫码支付";
        QTest::newRow("alipays") << "alipays://platformapi/startapp?saId=10000007" << "请使用支付宝 App 扫码支付";
        QTest::newRow("alipayqr") << "alipayqr://platformapi/startapp" << "请使用支付宝 App 扫码支付";
        QTest::newRow("a bare code") << "PAY-123456" << "请使用支付宝或微信扫码完成支付";
        // The match is tied to the start of the payload. A search anywhere in the text would take
        // this one for a WeChat code.
        QTest::newRow("weixin only as a word inside") << "pay://x?from=weixin:" << "请使用支付宝或微信扫码完成支付";
        // clang-format on
    }

    void scanHeadlineNamesTheApp()
    {
        QFETCH(QString, payload);
        QTEST(BillingViewModel::scanHeadline(payload), "headline");
    }

    // A reload changes the rows that changed: the view keeps its place. Eight rows show; what is pushed
    // beyond them leaves, and the divider moves to the new last row.
    void listsKeepTheirPlace()
    {
        // Nine orders, NO1 to NO9, one more than the list shows, so the limit of eight already
        // applies before the reload.
        m_replies["/api/billing/orders"] = Reply::json(
            ordersBody({"paid", "paid", "paid", "paid", "paid", "paid", "paid", "paid", "paid"}));
        auto model = loaded();
        BillingOrderListModel *rows = model->orderRows();
        BillingPlanListModel *plans = model->plans();
        // The testers check that the rows and the signals agree while the reload runs, and report
        // a mismatch as a failure of this test.
        QAbstractItemModelTester orderTester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester planTester(plans, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(rows->rowCount(), 8);
        // The spies are attached after the first load, so they record the reload alone. A reset
        // would make a view lose its scroll position, which is why none is allowed.
        QSignalSpy orderResets(rows, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
        QSignalSpy planResets(plans, &QAbstractItemModel::modelReset);
        QSignalSpy planChanged(plans, &QAbstractItemModel::dataChanged);

        // A new order on top (NO0) and NO2 failed; the trial plan's price changes.
        QJsonArray list = QJsonDocument::fromJson(ordersBody({"pending", "paid", "paid", "paid", "paid", "paid", "paid",
                                                              "paid", "paid", "paid"}))
                              .object()
                              .value(u"orders")
                              .toArray();
        // Renumbers the ten orders NO0 to NO9, so that the ones already known keep their numbers
        // and move down by one row.
        for (int i = 0; i < list.size(); ++i) {
            QJsonObject o = list.at(i).toObject();
            o.insert(QStringLiteral("out_trade_no"), QStringLiteral("NO%1").arg(i));
            list.replace(i, o);
        }
        QJsonObject second = list.at(2).toObject();
        second.insert(QStringLiteral("status"), QStringLiteral("failed"));
        list.replace(2, second);
        m_replies["/api/billing/orders"] = Reply::json(
            QJsonDocument(QJsonObject{{QStringLiteral("orders"), list}}).toJson());
        QByteArray plansBody = PlansBody;
        // The search text includes the separator before the number, so 9900 is not hit and the
        // trial plan alone changes.
        plansBody.replace("\"price_fen\": 100", "\"price_fen\": 200");
        m_replies["/api/billing/plans"] = Reply::json(plansBody);
        runTask(model->load());

        QCOMPARE(orderResets.count(), 0);
        QCOMPARE(inserted.count(), 1);
        // The arguments of rowsInserted are parent, first and last, so 0 and 0 mean a single row
        // at the top.
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(inserted.first().at(2).toInt(), 0);
        QCOMPARE(removed.count(), 1); // NO8, now the ninth
        // NO8 sat in row 7 of the old list, so the tail is cut before the new row goes in. The
        // other way round, it would have been removed from row 8.
        QCOMPARE(removed.first().at(1).toInt(), 7);
        QCOMPARE(rows->rowCount(), 8);
        QStringList numbers;
        for (int i = 0; i < rows->rowCount(); ++i)
            numbers.append(rows->index(i).data(BillingOrderListModel::OutTradeNoRole).toString());
        QCOMPARE(numbers, (QStringList{"NO0", "NO1", "NO2", "NO3", "NO4", "NO5", "NO6", "NO7"}));
        QCOMPARE(rows->index(2).data(BillingOrderListModel::StatusLabelRole).toString(), QStringLiteral("失败"));
        QVERIFY(rows->index(6).data(BillingOrderListModel::ShowsDividerRole).toBool());
        QVERIFY(!rows->index(7).data(BillingOrderListModel::ShowsDividerRole).toBool());
        QList<int> changedRows;
        // Reads the top row of each signal, which is enough while a signal covers a single row.
        for (const QList<QVariant> &args : changed)
            changedRows.append(args.at(0).toModelIndex().row());
        // The order in which the changes are announced is left open, so the rows are sorted before
        // comparing.
        std::sort(changedRows.begin(), changedRows.end());
        QCOMPARE(changedRows, (QList<int>{2, 7})); // the failed one; NO7, which lost its divider
        QCOMPARE(model->orderCount(), 10);
        // The new pending order and the failed one: a failed order counts as unfinished too. Both
        // counts cover the ten orders received, not the eight shown.
        QCOMPARE(model->pendingOrderCount(), 2);

        QCOMPARE(planResets.count(), 0);
        // The monthly plan came back unchanged, so it must not be announced as changed.
        QCOMPARE(planChanged.count(), 1);
        QCOMPARE(planChanged.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(plans->index(1).data(BillingPlanListModel::PriceTextRole).toString(), QStringLiteral("¥2.00"));
    }

    void ordersSection()
    {
        m_replies["/api/billing/orders"] = Reply::json(
            ordersBody({"PAID", "paid", "paid", "unpaid", "paid", "refunded", "paid", "paid", "pending", "paid"}));
        auto model = loaded();
        QCOMPARE(model->orderCount(), 10);
        // "PAID" counts as paid despite its capitals. The three left over are unpaid, refunded and
        // pending; the pending one is ninth, so it is counted without being shown.
        QCOMPARE(model->pendingOrderCount(), 3);
        QCOMPARE(model->ordersSubtitle(), QStringLiteral("共 10 笔 · 3 笔未完成"));
        BillingOrderListModel *rows = model->orderRows();
        QCOMPARE(rows->rowCount(), 8);
        const auto role = [rows](int row, int r) { return rows->index(row).data(r); };
        QCOMPARE(role(0, BillingOrderListModel::StatusLabelRole).toString(), QStringLiteral("已支付"));
        QCOMPARE(role(0, BillingOrderListModel::StatusToneRole).toString(), QStringLiteral("mint"));
        // A status without a label of its own is shown as the server wrote it. Its tone is decided
        // separately: amber for unpaid, a muted grey text tone for refunded.
        QCOMPARE(role(3, BillingOrderListModel::StatusLabelRole).toString(), QStringLiteral("unpaid"));
        QCOMPARE(role(3, BillingOrderListModel::StatusToneRole).toString(), QStringLiteral("amber"));
        QCOMPARE(role(5, BillingOrderListModel::StatusLabelRole).toString(), QStringLiteral("refunded"));
        QCOMPARE(role(5, BillingOrderListModel::StatusToneRole).toString(), QStringLiteral("textTertiary"));
        // 1990 fen is ¥19.90.
        QCOMPARE(role(0, BillingOrderListModel::AmountTextRole).toString(), QStringLiteral("¥19.90"));
        QVERIFY(role(6, BillingOrderListModel::ShowsDividerRole).toBool());
        QVERIFY(!role(7, BillingOrderListModel::ShowsDividerRole).toBool());

        m_replies["/api/billing/orders"] = Reply::json(ordersBody({}));
        runTask(model->load());
        // With nothing unfinished, the second half of the subtitle is left out instead of reading
        // as zero.
        QCOMPARE(model->ordersSubtitle(), QStringLiteral("共 0 笔"));
        QCOMPARE(rows->rowCount(), 0);
    }

    void captions_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<bool>("trial");
        QTest::addColumn<QString>("caption");
        // clang-format off
        QTest::newRow("monthly") << "monthly" << false << "月卡订阅";
        // The trial flag outranks the plan name, so a trial on a monthly plan is captioned as a
        // trial.
        QTest::newRow("trial wins") << "monthly" << true << "试用授权";
        QTest::newRow("quarterly") << "quarterly" << false << "季卡订阅";
        QTest::newRow("yearly") << "yearly" << false << "年卡订阅";
        QTest::newRow("empty") << "" << false << "授权状态";
        // Plan names are matched exactly, and an unknown one is shown as it came.
        QTest::newRow("no case folding") << "Monthly" << false << "Monthly";
        // The dash is a marker in this table that no reply is shown; it is also the caption a new
        // model starts with.
        QTest::newRow("before any load") << "-" << false << "-";
        // clang-format on
    }

    void captions()
    {
        QFETCH(QString, plan);
        QFETCH(bool, trial);
        BillingViewModel model;
        // The replies are handed over directly as status, catalog and orders, so this needs no
        // request.
        if (plan != u"-")
            model.showReplies(QJsonObject{{QStringLiteral("plan"), plan}, {QStringLiteral("on_trial"), trial}},
                              QJsonObject(), QJsonObject());
        QTEST(model.statusCaption(), "caption");
    }

    void shopLink()
    {
        BillingViewModel model;
        ToastCenter toasts;
        ToastCenter::setShared(&toasts);
        // Puts a shop entry into the model without a load. The catalog holds nothing else, so the
        // result depends on the shop fields alone.
        const auto withShop = [&](const QJsonObject &shop) {
            model.showReplies(QJsonObject(), QJsonObject{{QStringLiteral("shop"), shop}}, QJsonObject());
        };
        // An enabled shop without a link has nothing to open, so its row is hidden; the next case
        // hides it through the flag despite a good link.
        withShop({{QStringLiteral("enabled"), true}, {QStringLiteral("url"), QString()}});
        QVERIFY(!model.shopVisible());
        withShop(
            {{QStringLiteral("enabled"), false}, {QStringLiteral("url"), QStringLiteral("https://shop.alipay.com/")}});
        QVERIFY(!model.shopVisible());
        withShop({{QStringLiteral("enabled"), true},
                  {QStringLiteral("url"), QStringLiteral("https://evil.example/")},
                  {QStringLiteral("label"), QStringLiteral("店铺")}});
        QVERIFY(model.shopVisible()); // shown, but the tap opens nothing and says so
        QCOMPARE(model.shopRowTitle(), QStringLiteral("店铺"));
        model.openShop();
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(toasts.text(), QStringLiteral("店铺链接不在允许的域名内，未打开"));
        QCOMPARE(toasts.style(), ToastStyle::Error);

        // A new centre, because the old one still holds the error text. Being empty, it can prove
        // that a successful opening says nothing.
        ToastCenter quiet;
        ToastCenter::setShared(&quiet);
        withShop(
            {{QStringLiteral("enabled"), true}, {QStringLiteral("url"), QStringLiteral("https://shop.alipay.com/")}});
        model.openShop();
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://shop.alipay.com/"))});
        QVERIFY(!quiet.isShown());

        // The link passes the allow check but the opener reports failure, which leads to a
        // different message from that of a refused link.
        LinkOpener::setOpener([](const QUrl &) { return false; });
        model.openShop();
        QCOMPARE(quiet.text(), QStringLiteral("店铺链接无法直接打开，已复制到剪贴板"));
        QCOMPARE(quiet.style(), ToastStyle::Error);
    }
};

// The model needs an event loop for its network traffic but no window system, so the test can run
// without a display.
QTEST_GUILESS_MAIN(TestBillingViewModel)
#include "tst_billing_viewmodel.moc"
