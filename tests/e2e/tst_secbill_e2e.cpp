/*
 * Signs a real app in to a local back end, builds one tab's QML screen in its own window, and
 * drives it with clicks and keys while checking both the screen and its model. Each test calls
 * signInAs() first, then creates a Screen, then waits for the model's first load before it looks
 * at anything else. Toasts and opened links are gathered in lists that the tests read and
 * cleanup() empties. The back end runs for the whole class, so orders and redeemed codes outlast
 * the test that made them, and the renewal test therefore compares counts with values read at its
 * start.
 */
#include "APIClient.h"
#include "BillingViewModel.h"
#include "DevBackend.h"
#include "LinkOpener.h"
#include "QuickFind.h"
#include "RunTask.h"
#include "SecurityCenterViewModel.h"
#include "SessionStore.h"
#include "ToastCenter.h"
#include "VantrelAdminApp.h"
#include "WriteWindow.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

/// The security and renewal tabs, as real screens with their real models, against the real local back end.
class TestSecBillE2E : public QObject
{
    Q_OBJECT

    DevBackend m_backend;
    QTemporaryDir m_dir;
    std::unique_ptr<VantrelAdminApp> m_app;
    QStringList m_toasts;
    QList<QUrl> m_opened;

    // The new keychain service name per call keeps a login saved by one app from being found by
    // the next. The .ini file gives no such separation, since it is named after the user: both
    // tests that sign in as "vendor" use the same one.
    Settings settings() const
    {
        Settings s;
        s.baseUrl = m_backend.baseUrl();
        s.extraCaFile = m_backend.certFile();
        s.keychainService = QStringLiteral("com.vantrel.test.secbill.")
                            + QUuid::createUuid().toString(QUuid::WithoutBraces);
        s.paymentDomains = {QStringLiteral("alipay.com")};
        s.uaProduct = QStringLiteral("VantrelAdmin/1.0");
        s.appVersion = QStringLiteral("1.8.1");
        return s;
    }

    /// A fresh app signed in as the account.
    bool signInAs(const QString &user, const QString &password)
    {
        // The old app is destroyed before the new one is built. Assigning the new one directly
        // would construct it while the old one was still alive.
        m_app.reset();
        m_app = std::make_unique<VantrelAdminApp>(settings(),
                                                  UserDefaults(m_dir.filePath(user + QStringLiteral(".ini"))));
        // The recorder reads the toast center it is told by, and ends with it: never the app while it goes.
        ToastCenter *toast = m_app->toast();
        toast->setHideDelay(600000);
        // The signal also fires when a toast goes away, so isShown() keeps hidden states out of
        // the list. The same text shown twice is recorded twice, which lets the tests count
        // toasts.
        connect(toast, &ToastCenter::itemChanged, toast, [this, toast] {
            if (toast->isShown())
                m_toasts.append(toast->text());
        });
        // The system opener stands aside: links the allow-list passes are recorded instead of opened.
        LinkOpener::setOpener([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
        // The task yields a message on failure and nothing on success, so an empty optional means
        // signed in.
        const std::optional<QString> failure = runTask(m_app->session()->signIn(user, password));
        return !failure.has_value();
    }

    /// One tab screen at a tall phone size, told that its tab became current.
    struct Screen {
        // The view is declared before the item so that it is destroyed after it: the item is still
        // inside a living window and engine when it goes.
        QQuickView view;
        std::unique_ptr<QQuickItem> item;

        Screen(const QByteArray &qml, const QVariantMap &properties = {})
        {
            // The engine has to be set up before the component is compiled, because the QML text
            // imports the Vantrel module.
            VantrelAdminApp::setUpEngine(*view.engine());
            view.resize(390, 1900);
            QQmlComponent component(view.engine());
            component.setData("import QtQuick\nimport Vantrel\n" + qml, QUrl());
            // A null item means that the QML did not compile or that its root is not a QQuickItem.
            // Without an item none of the checks can run, so the constructor ends the whole
            // program with the component's errors.
            item.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
            if (!item)
                qFatal("%s", qPrintable(component.errorString()));
            // This sets only the visual parent; the unique_ptr stays the owner.
            item->setParentItem(view.contentItem());
            item->setSize(QSizeF(390, 1900));
            view.show();
            QMetaObject::invokeMethod(item.get(), "tabBecameCurrent");
        }

        // Gives null when the property is missing or holds another type of model.
        template<typename Model> [[nodiscard]] Model *model() const { return item->property("model").value<Model *>(); }
        [[nodiscard]] QQuickItem *find(const QString &name) const { return quickfind::item(item.get(), name, true); }
        [[nodiscard]] QStringList texts(const QString &name) const
        {
            QStringList list;
            for (QQuickItem *i : quickfind::all(item.get(), name))
                if (i->isVisible())
                    list.append(i->property("text").toString());
            return list;
        }
    };

    /// The status pills of the order rows, in list order. A delegate the list keeps for reuse is only culled
    /// (still "visible" to isVisible), so the rows are read through the list itself.
    static QStringList orderStatuses(const Screen &screen)
    {
        QStringList list;
        QQuickItem *view = screen.find(QStringLiteral("orderList"));
        const int count = view ? view->property("count").toInt() : 0;
        for (int i = 0; i < count; ++i) {
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, i));
            const QQuickItem *pill = quickfind::item(row, QStringLiteral("orderStatus"));
            // A row without a pill still adds an empty string, so an index in the result is the
            // row's index in the list. With no list on screen the result is empty, and value(0)
            // then gives an empty string that a retried comparison can wait past.
            list.append(pill ? pill->property("text").toString() : QString());
        }
        return list;
    }

    // Types one key at a time into the inner input of the field. The text must be Latin-1, as each
    // character is sent through toLatin1(). The closing comparison also requires the input to be
    // empty beforehand, since leftover text would stay next to the new. A failed check returns
    // from this helper alone, so the caller has to ask currentTestFailed().
    static void typeInto(Screen &screen, QQuickItem *field, const QString &text)
    {
        QQuickItem *input = quickfind::item(field, QStringLiteral("fieldInput"));
        QVERIFY(input);
        quickfind::click(input);
        QTRY_VERIFY(input->hasActiveFocus());
        for (const QChar c : text)
            QTest::keyClick(&screen.view, c.toLatin1());
        QCOMPARE(input->property("text").toString(), text);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
    }

    void cleanup()
    {
        // The app goes first, so whatever it records while shutting down is cleared with the rest
        // and does not reach the next test.
        m_app.reset();
        LinkOpener::setOpener({});
        m_toasts.clear();
        m_opened.clear();
    }

    void securityCenterLoadsSummaryAndIncidents()
    {
        QVERIFY(signInAs(QStringLiteral("vendor"), QStringLiteral("vendor123")));
        Screen screen("SecurityCenterView {}");
        auto *model = screen.model<SecurityCenterViewModel>();
        QTRY_VERIFY(model->hasLoadedOnce());
        QVERIFY(!model->permissionDenied());
        QCOMPARE(model->incidents()->rowCount(), 20);

        QTRY_VERIFY(screen.find(QStringLiteral("postureCard")));
        QCOMPARE(screen.find(QStringLiteral("postureTitle"))->property("text").toString(),
                 QStringLiteral("有高风险事件"));
        QVERIFY(screen.find(QStringLiteral("scaffoldSubtitle"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("近 24 小时 ")));
        QVERIFY(screen.find(QStringLiteral("reasonCard")));
        QCOMPARE(screen.find(QStringLiteral("tileBannedIPs"))
                     ->findChild<QQuickItem *>(QStringLiteral("statValue"))
                     ->property("text")
                     .toString(),
                 QString::number(model->snapshot()->bannedIPs));
        // The newest rows show every severity word and none, in the labels the service sends.
        QTRY_VERIFY(screen.texts(QStringLiteral("severityPill")).size() >= 6);
        const QStringList titles = screen.texts(QStringLiteral("incidentTitle"));
        QCOMPARE(titles.mid(0, 6), (QStringList{QStringLiteral("内存注入"), QStringLiteral("检测到调试器"),
                                                QStringLiteral("验证频率异常"), QStringLiteral("重放请求"),
                                                QStringLiteral("签名被篡改"), QStringLiteral("机器码伪造")}));
        QStringList pills;
        // Unlike texts(), this takes the pills whether visible or not, in the order they are
        // found. They line up with the titles above: the first, "内存注入", has "严重", and the sixth,
        // "机器码伪造", has no severity and reads "事件".
        for (QQuickItem *pill : quickfind::all(screen.item.get(), QStringLiteral("severityPill")).mid(0, 6))
            pills.append(pill->property("text").toString());
        QCOMPARE(pills, (QStringList{QStringLiteral("严重"), QStringLiteral("高"), QStringLiteral("中"),
                                     QStringLiteral("低"), QStringLiteral("低"), QStringLiteral("事件")}));

        // The frame's refresh loads again; the data stay on screen meanwhile.
        quickfind::click(screen.find(QStringLiteral("scaffoldRefresh")));
        // Checked without a retry, so the click itself must have started the load. Waiting here
        // could miss a load that had already finished.
        QVERIFY(model->isLoading());
        QVERIFY(screen.find(QStringLiteral("postureCard")));
        QTRY_VERIFY(!model->isLoading());
        QCOMPARE(model->errorMessage(), QString());
    }

    void accountWithoutThePermissionSeesTheNotice()
    {
        QVERIFY(signInAs(QStringLiteral("sub"), QStringLiteral("sub123")));
        Screen screen("SecurityCenterView {}");
        auto *model = screen.model<SecurityCenterViewModel>();
        // A refused load counts as a first load too, so this wait ends for an account without the
        // permission. The refusal is then told apart from an ordinary failure: the notice is there
        // and the error is not.
        QTRY_VERIFY(model->hasLoadedOnce());
        QVERIFY(model->permissionDenied());
        QTRY_VERIFY(screen.find(QStringLiteral("securityDenied")));
        QVERIFY(!screen.find(QStringLiteral("postureCard")));
        QVERIFY(!screen.find(QStringLiteral("securityError")));
        QCOMPARE(screen.find(QStringLiteral("scaffoldSubtitle"))->property("text").toString(),
                 QStringLiteral("实时防护 · 账号与实例安全"));
    }

    void renewalCenterChecksOutRedeemsAndListsOrders()
    {
        QVERIFY(signInAs(QStringLiteral("vendor"), QStringLiteral("vendor123")));
        Screen screen("BillingView {}");
        auto *model = screen.model<BillingViewModel>();
        QTRY_VERIFY(model->hasLoadedOnce());

        // Channels of every provider and the three plans.
        QTRY_VERIFY(screen.find(QStringLiteral("providerChip-opcpay")));
        for (const char *raw : {"wechat", "alipay", "xunhu", "opcpay"})
            QVERIFY2(screen.find(QStringLiteral("providerChip-") + QLatin1String(raw)), raw);
        QCOMPARE(model->selectedProvider(), std::optional(PaymentProvider::Alipay));
        QCOMPARE(screen.texts(QStringLiteral("planLabel")),
                 (QStringList{QStringLiteral("月卡订阅"), QStringLiteral("季卡订阅"), QStringLiteral("年卡订阅")}));
        QCOMPARE(screen.find(QStringLiteral("statusCaption"))->property("text").toString(), QStringLiteral("月卡订阅"));
        // The starting point for the order checks: the WeChat purchase must make it one more and
        // the Alipay purchase two more, however many orders the back end began with.
        const int ordersBefore = model->orderCount();
        // Taps land where the laid-out chips and buttons are, not where they were before the layout settled.
        QTRY_VERIFY(quickfind::atRest(&screen.view));

        // WeChat Pay answers with a payment-app link: the scan-to-pay sheet shows it, no toast.
        quickfind::click(screen.find(QStringLiteral("providerChip-wechat")));
        // The purchase waits for the selection to change. Alipay is selected at the start, and the
        // checks below expect WeChat's kind of reply.
        QTRY_COMPARE(model->selectedProvider(), std::optional(PaymentProvider::Wechat));
        quickfind::click(quickfind::item(screen.find(QStringLiteral("planCard-monthly")), QStringLiteral("buyButton")));
        QTRY_VERIFY(model->qrPayload().startsWith(QLatin1String("weixin://wxpay/bizpayurl?pr=")));
        QVERIFY(!model->isSubmitting());
        QVERIFY(m_toasts.isEmpty());
        QCOMPARE(model->orderCount(), ordersBefore + 1); // listed before the sheet shows
        QQuickItem *code = nullptr;
        // Searched from the window rather than from the screen's item, so the sheet is found
        // wherever in the window it is placed.
        QTRY_VERIFY((code = quickfind::item(&screen.view, QStringLiteral("qrCode"), true)));
        QCOMPARE(code->property("payload").toString(), model->qrPayload());
        QVERIFY(code->property("valid").toBool());
        QCOMPARE(quickfind::item(&screen.view, QStringLiteral("qrHeadline"), true)->property("text").toString(),
                 QStringLiteral("请使用微信 App 扫码支付"));
        QTRY_VERIFY(quickfind::item(&screen.view, QStringLiteral("qrClose"), true));
        QTRY_VERIFY_WITH_TIMEOUT(quickfind::atRest(&screen.view), 20000); // the sheet's slide-in
        quickfind::click(quickfind::item(&screen.view, QStringLiteral("qrClose"), true));
        QTRY_COMPARE(model->qrPayload(), QString());
        QTRY_VERIFY(!quickfind::item(&screen.view, QStringLiteral("qrCode"), true));
        // The sheet's slide-out, whose dimming takes the taps until it ends.
        QTRY_VERIFY_WITH_TIMEOUT(quickfind::atRest(&screen.view), 20000);

        // Alipay answers with a web payment page on the service's host: opened, then the success toast.
        quickfind::click(screen.find(QStringLiteral("providerChip-alipay")));
        QTRY_COMPARE(model->selectedProvider(), std::optional(PaymentProvider::Alipay));
        quickfind::click(
            quickfind::item(screen.find(QStringLiteral("planCard-quarterly")), QStringLiteral("buyButton")));
        // Exactly one toast since sign-in, as the WeChat purchase added none.
        QTRY_COMPARE(m_toasts.size(), 1);
        QCOMPARE(m_toasts.last(), QStringLiteral("订单已创建，正在跳转支付"));
        QCOMPARE(m_app->toast()->style(), ToastStyle::Success);
        QTRY_COMPARE(model->orderCount(), ordersBefore + 2);
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().host(), m_backend.baseUrl().host());
        QVERIFY(m_opened.first().path().startsWith(QLatin1String("/pay/mock/")));
        // The newest order comes first, so the unpaid Alipay order is row 0 at this point.
        QTRY_COMPARE(orderStatuses(screen).value(0), QStringLiteral("待支付"));

        // A code is redeemed once, and refused the second time with the back end's message.
        const int daysBefore = int(model->status().daysLeft);
        quickfind::click(screen.find(QStringLiteral("redeemToggle")));
        QTRY_VERIFY(screen.find(QStringLiteral("redeemField")));
        for (int attempt = 0; attempt < 2; ++attempt) {
            typeInto(screen, screen.find(QStringLiteral("redeemField")), QStringLiteral("vantrel-demo-mnth-0002"));
            // A failed check inside typeInto() does not stop this function, so the loop has to
            // leave by itself.
            if (QTest::currentTestFailed())
                return;
            // Taken just before the confirmation, so the wait below is for one more toast than
            // now: with one recorded so far it waits for two, and on the next attempt for three.
            const qsizetype shown = m_toasts.size();
            waitOutWriteWindow();
            quickfind::click(screen.find(QStringLiteral("redeemConfirm")));
            QTRY_COMPARE(m_toasts.size(), shown + 1);
            QCOMPARE(m_toasts.last(),
                     attempt == 0 ? QStringLiteral("兑换成功，订阅已延长 30 天") : QStringLiteral("兑换码已被使用"));
            QCOMPARE(m_app->toast()->style(), ToastStyle::Info);
            // The code is cleared after the refusal as well as after the success, and the field
            // stays open. The second attempt depends on both: it types into an empty input without
            // pressing the toggle again.
            QCOMPARE(model->redeemCode(), QString());
            QVERIFY(screen.find(QStringLiteral("redeemField")));
        }
        // Read after both attempts, so it also shows that the refused one added nothing: from 20
        // days the result must be 50, not 80.
        QCOMPARE(int(model->status().daysLeft), daysBefore + 30);

        // The latest orders with their status labels; the pending count reads the whole list.
        QTRY_VERIFY(quickfind::atRest(&screen.view));
        const QStringList statuses = orderStatuses(screen);
        // The list shows at most eight rows, while the count covers all orders: 12 orders give 8
        // rows, and 5 give 5.
        QCOMPARE(statuses.size(), std::min(8, model->orderCount()));
        QCOMPARE(statuses.value(0), QStringLiteral("已支付")); // the redemption
        // The redemption is an order of its own and has moved the Alipay order from row 0 to row
        // 1. A row added by the refused attempt would have pushed it further down.
        QCOMPARE(statuses.value(1), QStringLiteral("待支付"));
        const QString subtitle = quickfind::item(screen.find(QStringLiteral("ordersHeader")),
                                                 QStringLiteral("sectionSubtitle"))
                                     ->property("text")
                                     .toString();
        QCOMPARE(subtitle,
                 QStringLiteral("共 %1 笔 · %2 笔未完成").arg(model->orderCount()).arg(model->pendingOrderCount()));
    }
};

QTEST_MAIN(TestSecBillE2E)
#include "tst_secbill_e2e.moc"
