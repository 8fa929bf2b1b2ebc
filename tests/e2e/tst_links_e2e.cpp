/*
 * Runs the real app against a local back end with the system opener replaced by one that records
 * the URL and reports failure, then checks what the app does instead. Rows of test data choose the
 * link, and one test body takes either the update prompt, shown before sign-in, or the billing
 * tab, reached after it. Both paths meet in the same final checks on the recorded URL, the
 * clipboard and the toast. The back end is started once and shared by the rows, while the opener,
 * clipboard text and recorded list are set afresh for each row.
 */
#include "BillingViewModel.h"
#include "DevBackend.h"
#include "LinkOpener.h"
#include "QuickFind.h"
#include "RunTask.h"
#include "SessionStore.h"
#include "ToastCenter.h"
#include "VantrelAdminApp.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

/// The console's three outside links on a machine that cannot open them (no web browser): each one the console
/// allows goes on the clipboard, and an error toast says so.
class TestLinksE2E : public QObject
{
    Q_OBJECT

    DevBackend m_backend;
    QTemporaryDir m_dir;
    QList<QUrl> m_tried;

    // Each call makes up a new keychain service name, so a session stored by an earlier row is not
    // found by the next app. The test relies on this when it waits for the signed-out phase.
    Settings settings() const
    {
        Settings s;
        s.baseUrl = m_backend.baseUrl();
        s.extraCaFile = m_backend.certFile();
        s.keychainService = QStringLiteral("com.vantrel.test.links.")
                            + QUuid::createUuid().toString(QUuid::WithoutBraces);
        s.paymentDomains = {QStringLiteral("alipay.com")};
        s.uaProduct = QStringLiteral("VantrelAdmin/1.0");
        s.appVersion = QStringLiteral("1.8.1");
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
    }

    void init()
    {
        // The system's opener as it is without a browser: it tries, and reports that it could not.
        LinkOpener::setOpener([this](const QUrl &url) {
            m_tried.append(url);
            return false;
        });
        // A known text that no link equals: if nothing were copied, the clipboard check would find
        // "before" and fail, and a link left by the previous row cannot pass for this one.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        m_tried.clear();
    }

    void cleanup()
    {
        // The lambda set in init() captures this test object, so it is taken out again after each
        // row. The update mode goes back to "none" because the back end outlives the row.
        LinkOpener::setOpener({});
        QVERIFY(m_backend.setUpdateMode(QStringLiteral("none")));
    }

    void unopenableLinkIsCopiedAndSaidSo_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("path"); // of the link the back end hands out
        QTest::addColumn<QString>("toast");
        // clang-format off
        QTest::newRow("update download") << "update" << "/download/ios" << "更新链接无法直接打开，已复制到剪贴板";
        QTest::newRow("payment page") << "payment" << "/pay/mock/" << "支付链接无法直接打开，已复制到剪贴板";
        QTest::newRow("shop") << "shop" << "/shop" << "店铺链接无法直接打开，已复制到剪贴板";
        // clang-format on
    }

    void unopenableLinkIsCopiedAndSaidSo()
    {
        QFETCH(QString, link);
        QFETCH(QString, path);
        QFETCH(QString, toast);
        const bool update = link == QLatin1String("update");
        // Set before the app loads: the update row waits for a prompt that comes up with no
        // further action, and the other two rows need the screen free of it.
        QVERIFY(m_backend.setUpdateMode(update ? QStringLiteral("optional") : QStringLiteral("none")));

        VantrelAdminApp app(settings(), UserDefaults(m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                                    + QStringLiteral(".ini"))));
        app.toast()->setHideDelay(600000);
        // Declared after the app and so destroyed before it, which means the QML side is gone
        // before the models that the app owns.
        QQmlApplicationEngine engine;
        QQuickWindow *window = app.load(engine);
        QVERIFY(window);
        window->resize(390, 1900); // the renewal center's plans and shop row in view, no scrolling
        QTRY_VERIFY_WITH_TIMEOUT(app.session()->phase() == SessionStore::Phase::SignedOut, 20000);

        if (update) {
            QQuickItem *download = nullptr;
            // The assignment sits inside the retried condition, so the lookup runs again on each
            // try and the pointer holds the item found by the last one. The extra parentheses mark
            // the assignment as intended.
            QTRY_VERIFY_WITH_TIMEOUT((download = quickfind::item(window, QStringLiteral("updateDownload"), true)),
                                     20000);
            QTRY_VERIFY_WITH_TIMEOUT(quickfind::atRest(window), 20000); // the prompt's slide-in
            quickfind::click(download);
        } else {
            QVERIFY(!runTask(app.session()->signIn(QStringLiteral("vendor"), QStringLiteral("vendor123"))).has_value());
            QQuickItem *tab = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((tab = quickfind::item(window, QStringLiteral("tabButton-billing"), true)), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(quickfind::atRest(window), 20000);
            quickfind::click(tab);
            QQuickItem *billing = nullptr;
            QTRY_VERIFY((billing = quickfind::item(window, QStringLiteral("billingView"), true)));
            auto *model = billing->property("model").value<BillingViewModel *>();
            QVERIFY(model);
            QTRY_VERIFY_WITH_TIMEOUT(model->hasLoadedOnce(), 20000);
            QTRY_VERIFY(quickfind::item(billing, QStringLiteral("shopRow"), true));
            // The click goes to the item's position on screen, so the layout has to stop moving
            // first.
            QTRY_VERIFY(quickfind::atRest(window));
            if (link == QLatin1String("payment")) {
                // Alipay, the back end's default channel, pays on a web page.
                QTRY_COMPARE(model->selectedProvider(), std::optional(PaymentProvider::Alipay));
                quickfind::click(quickfind::item(quickfind::item(billing, QStringLiteral("planCard-monthly"), true),
                                                 QStringLiteral("buyButton"), true));
            } else {
                quickfind::click(quickfind::item(billing, QStringLiteral("shopRow"), true));
            }
        }

        QTRY_COMPARE_WITH_TIMEOUT(m_tried.size(), 1, 20000);
        const QUrl tried = m_tried.first();
        QCOMPARE(tried.host(), m_backend.baseUrl().host());
        // A prefix is enough: the payment row's "/pay/mock/" is followed by a part that the table
        // does not fix.
        QVERIFY2(tried.path().startsWith(path), qPrintable(tried.toString()));
        QCOMPARE(QGuiApplication::clipboard()->text(), tried.toString(QUrl::FullyEncoded));
        QTRY_VERIFY(app.toast()->isShown());
        QCOMPARE(app.toast()->text(), toast);
        QCOMPARE(app.toast()->style(), ToastStyle::Error);
        // Counted again after the toast has appeared, so a second attempt at the link made in the
        // meantime fails the row.
        QCOMPARE(m_tried.size(), 1);
    }
};

QTEST_MAIN(TestLinksE2E)
#include "tst_links_e2e.moc"
