#include "AdminOpsSheet.h"
#include "APIClient.h"
#include "DevBackend.h"
#include "Pasteboard.h"
#include "QuickFind.h"
#include "RunTask.h"
#include "SessionStore.h"
#include "ToastCenter.h"
#include "VantrelAdminApp.h"
#include "WriteWindow.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <algorithm>

#include <memory>

namespace {

/// The operations center in the full-height sheet, as the dashboard presents it.
const QByteArray kSheet = "import Vantrel\nimport QtQuick\n"
                          + adminOpsSheet("id: sheet\nproperty alias view: view\nproperty int closes: 0",
                                          "id: view\nonCloseRequested: { sheet.closes += 1; sheet.presented = false }");

} // namespace

/// The operations center against the real back end, through its sheet: as a vendor (two sections) and as
/// the super-administrator (seven): every section loads, filters, pages and runs its writes.
class TestAdminOpsE2E : public QObject
{
    Q_OBJECT

    DevBackend m_backend;
    QTemporaryDir m_dir;
    std::unique_ptr<VantrelAdminApp> m_app;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    QStringList m_toasts;
    QStringList m_copied;
    QPointer<QObject> m_sheetObject;

    Settings settings() const
    {
        Settings s;
        s.baseUrl = m_backend.baseUrl();
        s.extraCaFile = m_backend.certFile();
        s.keychainService = QStringLiteral("com.vantrel.test.ops.")
                            + QUuid::createUuid().toString(QUuid::WithoutBraces);
        s.paymentDomains = {QStringLiteral("alipay.com")};
        s.uaProduct = QStringLiteral("VantrelAdmin/1.0");
        s.appVersion = QStringLiteral("1.8.1");
        return s;
    }

    void startApp(const QString &user, const QString &password)
    {
        m_app = std::make_unique<VantrelAdminApp>(
            settings(), UserDefaults(m_dir.filePath(QUuid::createUuid().toString() + ".ini")));
        m_app->toast()->setHideDelay(600000);
        m_toasts.clear();
        connect(m_app->toast(), &ToastCenter::itemChanged, this, [this] {
            if (m_app->toast()->isShown())
                m_toasts.append(
                    (m_app->toast()->style() == ToastStyle::Error ? QStringLiteral("E:") : QStringLiteral("S:"))
                    + m_app->toast()->text());
        });
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_window = m_app->load(*m_engine);
        QVERIFY(m_window);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->session()->phase() == SessionStore::Phase::SignedOut, 20000);
        // The sign-in encrypts with a fresh key pair and the sanitizers slow it down: as long as the other
        // end-to-end tests allow it.
        const auto failure = runTask(m_app->session()->signIn(user, password), 30000);
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QTRY_VERIFY(m_app->session()->phase() == SessionStore::Phase::SignedIn);
    }

    void stopApp()
    {
        delete m_sheetObject;
        m_engine.reset();
        m_app.reset();
        m_window = nullptr;
    }

    /// Opens the sheet the way the dashboard does.
    QQuickItem *open(const QString &tab, bool superadmin)
    {
        QQmlComponent component(m_engine.get());
        component.setData(kSheet, QUrl(QStringLiteral("qrc:/e2e/OpsSheet.qml")));
        QObject *object = component.beginCreate(m_engine->rootContext());
        if (!object) {
            qWarning() << component.errors();
            return nullptr;
        }
        QQuickItem *view = object->property("view").value<QQuickItem *>();
        view->setProperty("initialSection", tab);
        view->setProperty("initialSuperadmin", superadmin);
        object->setParent(m_window);
        component.completeCreate();
        m_sheetObject = object;
        return view;
    }

    static QObject *controller(QQuickItem *view) { return view->property("controller").value<QObject *>(); }
    static QQuickItem *section(QQuickItem *view) { return view->property("section").value<QQuickItem *>(); }
    static QObject *ops(QQuickItem *view)
    {
        QQuickItem *s = section(view);
        return s ? s->property("ops").value<QObject *>() : nullptr;
    }
    static QObject *rows(QQuickItem *view, const char *name) { return ops(view)->property(name).value<QObject *>(); }
    static int rowCount(QQuickItem *view, const char *name) { return rows(view, name)->property("count").toInt(); }
    static bool loaded(QQuickItem *view)
    {
        QObject *o = ops(view);
        return o && !o->property("isLoading").toBool();
    }
    static QStringList chips(QQuickItem *view)
    {
        QStringList raws;
        for (const QVariant &v : controller(view)->property("chips").toList())
            raws << v.toMap().value(QStringLiteral("raw")).toString();
        return raws;
    }
    /// The topmost item of that name that is on screen (a list keeps delegates out of view too).
    QQuickItem *onScreen(QQuickItem *view, const QString &name)
    {
        QQuickItem *best = nullptr;
        qreal bestY = 0;
        for (QQuickItem *item : quickfind::all(view, name)) {
            if (!item->isVisible() || item->opacity() <= 0)
                continue;
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            if (centre.x() < 0 || centre.y() < 0 || centre.x() > m_window->width() || centre.y() > m_window->height())
                continue;
            if (!best || centre.y() < bestY) {
                best = item;
                bestY = centre.y();
            }
        }
        return best;
    }
    void click(QQuickItem *view, const QString &name)
    {
        // Let the layouts and the sheet settle first: an item that just appeared may not have its place yet.
        QTRY_VERIFY_WITH_TIMEOUT(quickfind::atRest(m_window), 20000);
        QQuickItem *target = nullptr;
        QTRY_VERIFY2((target = onScreen(view, name)) != nullptr, qPrintable(name));
        quickfind::click(target);
    }
    void choose(QQuickItem *view, const QString &raw)
    {
        // Scroll the chip strip as a finger would, so the chip is on screen.
        QQuickItem *strip = quickfind::item(view, QStringLiteral("opsChipStrip"));
        QQuickItem *chip = quickfind::item(view, QStringLiteral("opsTab-") + raw);
        QVERIFY(strip && chip);
        const qreal room = qMax<qreal>(0, strip->property("contentWidth").toReal() - strip->width());
        strip->setProperty(
            "contentX",
            qBound<qreal>(0, chip->mapToItem(strip, QPointF()).x() + strip->property("contentX").toReal() - 20, room));
        click(view, QStringLiteral("opsTab-") + raw);
        QTRY_COMPARE(activeSectionRaw(controller(view)), raw);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(view), 20000);
    }
    /// No request of the client is in flight.
    static bool clientIdle()
    {
        const QList<QNetworkReply *> replies = APIClient::shared()->network()->findChildren<QNetworkReply *>();
        return std::none_of(replies.begin(), replies.end(), [](const QNetworkReply *r) { return r->isRunning(); });
    }
    void waitToast(const QString &text)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(m_toasts.contains(text), qPrintable(m_toasts.join(u'|')), 20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({QStringLiteral("--latency-ms"), QStringLiteral("60")}, &error), qPrintable(error));
        Pasteboard::setWriter([this](const QString &text) { m_copied.append(text); });
    }

    void cleanup() { stopApp(); }

    void vendorSeesTwoSections()
    {
        startApp(QStringLiteral("vendor"), QStringLiteral("vendor123"));
        QQuickItem *view = open(QStringLiteral("orders"), false);
        QVERIFY(view);
        QTRY_VERIFY(!controller(view)->property("roleCheckRunning").toBool());
        QCOMPARE(chips(view), (QStringList{"subAccounts", "verifyLogs"}));
        QCOMPARE(quickfind::item(view, QStringLiteral("opsTitle"))->property("text").toString(),
                 QStringLiteral("子账号"));
        QCOMPARE(quickfind::item(view, QStringLiteral("opsSubtitle"))->property("text").toString(),
                 QStringLiteral("主账号管理与排障中心"));

        // Sub-accounts: the demo's two, switched and created through the buttons.
        QTRY_VERIFY_WITH_TIMEOUT(loaded(view), 20000);
        QCOMPARE(rowCount(view, "items"), 2);
        // The rows' delegates come after the count, and again after the reload: "" while there is none.
        const auto toggleLabel = [view] {
            const QQuickItem *toggle = quickfind::item(view, QStringLiteral("subAccountToggle"), true);
            return toggle ? toggle->property("label").toString() : QString();
        };
        QTRY_VERIFY(!toggleLabel().isEmpty());
        const bool wasActive = toggleLabel() == QStringLiteral("停用");
        click(view, QStringLiteral("subAccountToggle"));
        waitToast(QStringLiteral("S:状态已更新"));
        QTRY_VERIFY(loaded(view));
        QTRY_COMPARE(toggleLabel(), wasActive ? QStringLiteral("启用") : QStringLiteral("停用"));

        click(view, QStringLiteral("subAccountsToggleCreate"));
        QObject *sub = ops(view);
        sub->setProperty("username", QStringLiteral("agent_e2e"));
        sub->setProperty("email", QStringLiteral("e2e@agent.example"));
        click(view, QStringLiteral("subAccountSendCode"));
        waitToast(QStringLiteral("S:验证码已发送至邮箱"));
        sub->setProperty("code", QStringLiteral("123456"));
        sub->setProperty("password", QStringLiteral("agentpass1"));
        click(view, QStringLiteral("subAccountCreate"));
        waitToast(QStringLiteral("S:子账号创建成功"));
        QTRY_COMPARE(rowCount(view, "items"), 3);
        QTRY_VERIFY(loaded(view));
        // The fourth is refused by the back end, and the form keeps what was typed.
        click(view, QStringLiteral("subAccountsToggleCreate"));
        sub->setProperty("username", QStringLiteral("agent_e2e2"));
        sub->setProperty("email", QStringLiteral("e2e@agent.example"));
        sub->setProperty("code", QStringLiteral("123456"));
        sub->setProperty("password", QStringLiteral("agentpass1"));
        waitOutWriteWindow();
        click(view, QStringLiteral("subAccountCreate"));
        QTRY_VERIFY_WITH_TIMEOUT(m_toasts.last().startsWith(QStringLiteral("E:")), 20000);
        QCOMPARE(sub->property("username").toString(), QStringLiteral("agent_e2e2"));

        // Verification logs: pages of 30 over several pages, the outcome chips, the search.
        choose(view, QStringLiteral("verifyLogs"));
        QCOMPARE(rowCount(view, "logs"), 30);
        QObject *logs = ops(view);
        QVERIFY(logs->property("total").toLongLong() > 30);
        // The pager under the last row: "第 1/n 页", and "下一页" (pressed through its own signal: the
        // footer's place moves while the list makes delegates).
        QQuickItem *label = quickfind::item(view, QStringLiteral("pagerLabel"), true);
        QVERIFY(label);
        QVERIFY(label->property("text").toString().startsWith(QStringLiteral("第 1/")));
        QQuickItem *next = quickfind::item(view, QStringLiteral("pagerNext"), true);
        QVERIFY(next && next->isEnabled());
        QMetaObject::invokeMethod(next, "clicked");
        QTRY_COMPARE(logs->property("page").toInt(), 2);
        QTRY_VERIFY(loaded(view));
        QMetaObject::invokeMethod(section(view), "positionViewAtBeginning");
        click(view, QStringLiteral("logsChip2"));
        QTRY_COMPARE(logs->property("resultFilter").toString(), QStringLiteral("failed"));
        QCOMPARE(logs->property("page").toInt(), 1);
        QTRY_VERIFY(loaded(view));
        QVERIFY(rowCount(view, "logs") > 0);
        QCOMPARE(logs->property("statFailed").toLongLong(), logs->property("total").toLongLong());
        logs->setProperty("searchText", QStringLiteral("no-such-card"));
        click(view, QStringLiteral("logsSearch"));
        QTRY_COMPARE(rowCount(view, "logs"), 0);
        QTRY_VERIFY(loaded(view));

        // A section the account may not use answers 403: its error shows as a toast.
        QMetaObject::invokeMethod(controller(view), "selectSection", Q_ARG(QString, QStringLiteral("orders")));
        waitToast(QStringLiteral("E:需要超级管理员权限"));

        // Switching quickly: only the last section's rows stay, and nothing superseded reports.
        const int toastsBefore = m_toasts.size();
        QMetaObject::invokeMethod(controller(view), "selectSection", Q_ARG(QString, QStringLiteral("verifyLogs")));
        QMetaObject::invokeMethod(controller(view), "selectSection", Q_ARG(QString, QStringLiteral("subAccounts")));
        QTRY_VERIFY(loaded(view));
        QCOMPARE(section(view)->objectName(), QStringLiteral("subAccountsSection"));
        QCOMPARE(rowCount(view, "items"), 3);
        // Every reply is back, the superseded one too: it has had its chance to speak.
        QTRY_VERIFY_WITH_TIMEOUT(clientIdle(), 20000);
        QCoreApplication::processEvents();
        QCOMPARE(m_toasts.size(), toastsBefore);

        click(view, QStringLiteral("opsClose"));
        QTRY_COMPARE(m_sheetObject->property("closes").toInt(), 1);
    }

    void superadminRunsEverySection()
    {
        startApp(QStringLiteral("admin"), QStringLiteral("admin123"));
        QQuickItem *view = open(QStringLiteral("tenants"), false);
        QVERIFY(view);
        QTRY_COMPARE(activeSectionRaw(controller(view)), QStringLiteral("tenants"));
        QCOMPARE(chips(view).size(), 7);
        QCOMPARE(quickfind::item(view, QStringLiteral("opsSubtitle"))->property("text").toString(),
                 QStringLiteral("超级管理员运维与配置中心"));

        // Tenants: more than 60 loaded, 60 drawn; a search; the day buttons and the panel.
        QTRY_VERIFY_WITH_TIMEOUT(loaded(view), 20000);
        QObject *tenants = ops(view);
        QCOMPARE(rowCount(view, "tenants"), 60);
        tenants->setProperty("searchText", QStringLiteral("VENDOR"));
        QTRY_VERIFY(rowCount(view, "tenants") >= 1);
        click(view, QStringLiteral("tenantPlus30"));
        waitToast(QStringLiteral("S:订阅时长已调整"));
        QTRY_VERIFY(loaded(view));
        click(view, QStringLiteral("tenantSettings"));
        tenants->setProperty("swLimitInput", QStringLiteral("7a"));
        click(view, QStringLiteral("tenantSaveQuotas"));
        waitToast(QStringLiteral("E:配额须为不小于 0 的整数"));
        tenants->setProperty("swLimitInput", QStringLiteral("7"));
        click(view, QStringLiteral("tenantSaveQuotas"));
        waitToast(QStringLiteral("S:配额已保存"));
        QTRY_VERIFY(loaded(view));
        QVERIFY(quickfind::item(view, QStringLiteral("tenantDetail"), true)
                    ->property("text")
                    .toString()
                    .contains(QStringLiteral("/7 ")));
        // The header's reload keeps the search and the open panel.
        click(view, QStringLiteral("opsReload"));
        QTRY_VERIFY(loaded(view));
        QCOMPARE(tenants->property("searchText").toString(), QStringLiteral("VENDOR"));
        QVERIFY(quickfind::item(view, QStringLiteral("tenantDaysField"), true));

        // Orders: pages of 40, select a page, reconcile it.
        choose(view, QStringLiteral("orders"));
        QCOMPARE(rowCount(view, "orders"), 40);
        // It opens at its top, the summary's first line on screen.
        QTRY_VERIFY(quickfind::atRest(m_window));
        QCOMPARE(section(view)->property("contentY").toReal(),
                 section(view)->property("originY").toReal() - section(view)->property("topMargin").toReal());
        click(view, QStringLiteral("ordersSelectPage"));
        QTRY_COMPARE(ops(view)->property("selectionCount").toInt(), 40);
        click(view, QStringLiteral("ordersReconcile"));
        waitToast(QStringLiteral("S:已对账 40 笔，0 笔状态有变化"));
        QTRY_VERIFY(loaded(view));
        QCOMPARE(ops(view)->property("selectionCount").toInt(), 0);
        click(view, QStringLiteral("orderBench-month"));
        QTRY_COMPARE(ops(view)->property("statusFilter").toString(), QStringLiteral("paid"));
        QTRY_VERIFY(loaded(view));
        QCOMPARE(ops(view)->property("filterChipLabel").toString(), QStringLiteral("筛选·1"));

        // Redemption codes: a batch of five, copied and listed.
        choose(view, QStringLiteral("redemption"));
        const int codesBefore = rowCount(view, "codes");
        click(view, QStringLiteral("redemptionGenerate"));
        waitToast(QStringLiteral("S:已生成 5 个兑换码并复制"));
        QCOMPARE(m_copied.last().split(u'\n').size(), 5);
        QTRY_VERIFY(loaded(view));
        QTRY_COMPARE(rowCount(view, "codes"), qMin(50, codesBefore + 5));
        click(view, QStringLiteral("redemptionDelete"));
        waitToast(QStringLiteral("S:已删除兑换码"));

        // The monitor: figures and tables.
        choose(view, QStringLiteral("monitor"));
        QVERIFY(ops(view)->property("hasTables").toBool());
        QVERIFY(rowCount(view, "tables") > 0);
        QVERIFY(ops(view)->property("cpu").toString().endsWith(u'%'));

        // The blacklist: an empty fingerprint is refused here; one is added and removed.
        choose(view, QStringLiteral("deviceBlacklist"));
        const int entries = rowCount(view, "items");
        click(view, QStringLiteral("blacklistAdd"));
        waitToast(QStringLiteral("E:请输入设备指纹"));
        ops(view)->setProperty("fpInput", QStringLiteral("e2e-fingerprint-0001"));
        ops(view)->setProperty("reasonInput", QStringLiteral("测试"));
        click(view, QStringLiteral("blacklistAdd"));
        waitToast(QStringLiteral("S:已加入全局设备黑名单"));
        QTRY_COMPARE(rowCount(view, "items"), entries + 1);
        QTRY_VERIFY(loaded(view));
        click(view, QStringLiteral("blacklistRemove"));
        waitToast(QStringLiteral("S:已解除封禁"));
        QTRY_COMPARE(rowCount(view, "items"), entries);

        // The two every-account sections as well.
        choose(view, QStringLiteral("verifyLogs"));
        QCOMPARE(rowCount(view, "logs"), 30);
        choose(view, QStringLiteral("subAccounts"));
        QVERIFY(!m_toasts.join(u'|').contains(QStringLiteral("E:数据解析失败")));
    }
};

QTEST_MAIN(TestAdminOpsE2E)
#include "tst_adminops_e2e.moc"
