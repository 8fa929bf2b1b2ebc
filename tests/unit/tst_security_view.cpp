#include "APIClient.h"
#include "QuickFind.h"
#include "ScreenHarness.h"
#include "SecurityCenterViewModel.h"
#include "TlsTestServer.h"
#include "ToastCenter.h"
#include "VantrelAdminApp.h"
#include "tst_security_replies.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {

QByteArray summaryBody(const QByteArray &window = "5", const QByteArray &reasons = "[]")
{
    return R"({"code": 0, "data": {"banned_ips": 3, "banned_hwids": 2, "banned_cards": 1, "incidents_window": )"
           + window + R"(, "incidents_critical": 0, "incidents_7d": 9, "window_hours": 24, "top_reasons": )" + reasons
           + R"(, "recent": []}})";
}

QByteArray pageBody(int items)
{
    QByteArray list;
    for (int i = 0; i < items; ++i) {
        if (i)
            list += ',';
        list += QStringLiteral(R"({"id": %1, "reason_label": "事件 %1", "severity": "low"})").arg(i + 1).toUtf8();
    }
    return R"({"code": 0, "data": {"items": [)" + list + "]}}";
}

using screenharness::textOf;

} // namespace

/// The real security tab with its real model against the scripted server, driven through its own buttons:
/// which of loading, error, denied, empty and content shows, and what a failed refresh says.
class TestSecurityView : public screenharness::ScreenTest
{
    Q_OBJECT

    Reply m_summary;
    Reply m_page;
    QDateTime m_now; ///< the model's clock while valid, else the wall clock

    QQuickItem *view() const { return quickfind::item(window(), QStringLiteral("securityCenterView")); }
    SecurityCenterViewModel *model() const { return view()->property("model").value<SecurityCenterViewModel *>(); }

    /// The shown state views and content parts, in one line.
    QString shown() const
    {
        QStringList parts;
        for (const char *name : {"securityLoading", "securityDenied", "securityError", "postureCard", "reasonCard",
                                 "eventsHeader", "eventsEmpty"}) {
            if (find(QString::fromLatin1(name)))
                parts << QString::fromLatin1(name);
        }
        // Rows that left stay in the delegate pool, culled but not hidden: count what the list holds.
        const int rows = find(QStringLiteral("securityList"))->property("count").toInt();
        if (rows > 0)
            parts << QStringLiteral("rows:%1").arg(rows);
        return parts.join(QLatin1Char(' '));
    }

    void show()
    {
        QString error;
        m_window = screenharness::showScreen(m_engine, "SecurityCenterView", QSize(390, 844), &error);
        QVERIFY2(m_window, qPrintable(error));
        if (m_now.isValid())
            model()->setClock([this] { return m_now; });
        // What the tab shell does when the tab is selected.
        QMetaObject::invokeMethod(view(), "tabBecameCurrent");
    }

    /// What each row of the list shows as its age, top to bottom.
    QStringList ages() const
    {
        QQuickItem *list = find(QStringLiteral("securityList"));
        QStringList out;
        for (int i = 0; i < list->property("count").toInt(); ++i) {
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, i));
            out << textOf(quickfind::item(row, QStringLiteral("incidentAge")));
        }
        return out;
    }

    /// A press once the button has stood still for the press window, as a finger's would.
    void pressOn(const QString &name, const QString &part)
    {
        QQuickItem *button = quickfind::item(find(name), part);
        QVERIFY(quickfind::pressable(button));
        quickfind::click(button);
    }
    void pressRefresh() { pressOn(QStringLiteral("scaffoldRefresh"), QStringLiteral("iconButton")); }
    void pressRetry() { pressOn(QStringLiteral("retryButton"), QStringLiteral("ghostButton")); }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<TlsTestServer>();
        QVERIFY2(m_server->isReady(), qPrintable(m_server->errorText()));
        m_summary = Reply::json(summaryBody());
        m_page = Reply::json(pageBody(3));
        serveSecurityReads(*m_server, &m_summary, &m_page);
        Settings settings = testSettings(*m_server);
        settings.keychainService = QStringLiteral("com.vantrel.test.security.")
                                   + QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_app = std::make_unique<VantrelAdminApp>(
            settings, UserDefaults(m_dir.filePath(QUuid::createUuid().toString() + ".ini")));
        m_toasts.clear();
        screenharness::recordToasts(m_app->toast(), &m_toasts);
        m_app->session()->setPhase(SessionStore::Phase::SignedIn);
        m_now = QDateTime();
    }

    void cleanup() { tearDown(); }

    // Loading and error only before the first success; after it a failed refresh keeps the content and is
    // told once, as an error toast.
    void statesBeforeAndAfterTheFirstSuccess()
    {
        m_summary = Reply::json(R"({"msg": "安全服务不可用"})", 502).after(300);
        show();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(shown(), QStringLiteral("securityLoading"));
        QCOMPARE(textOf(quickfind::item(find("securityLoading"), "loadingText")), QStringLiteral("读取安全数据"));
        QTRY_COMPARE(shown(), QStringLiteral("securityError"));
        QCOMPARE(textOf(find("errorMessage")), QStringLiteral("安全服务不可用"));
        QVERIFY(m_toasts.isEmpty()); // before data the error view says it

        m_summary = Reply::json(summaryBody()).after(300);
        pressRetry();
        QTRY_COMPARE(shown(), QStringLiteral("securityLoading"));
        QTRY_COMPARE(shown(), QStringLiteral("postureCard eventsHeader rows:3"));
        QCOMPARE(textOf(find("postureTitle")), QStringLiteral("需要关注"));

        // The refresh button: no loading view while it runs, and its failure is one toast, no error view.
        m_summary = Reply::json(R"({"msg": "服务繁忙"})", 500).after(300);
        pressRefresh();
        QTRY_VERIFY(model()->isLoading());
        QCOMPARE(shown(), QStringLiteral("postureCard eventsHeader rows:3"));
        QTRY_VERIFY(!model()->isLoading());
        QCOMPARE(shown(), QStringLiteral("postureCard eventsHeader rows:3"));
        QCOMPARE(model()->errorMessage(), QStringLiteral("服务繁忙"));
        QTRY_COMPARE(m_toasts, QStringList{QString::number(int(ToastStyle::Error)) + ":服务繁忙"});

        // Pull-to-refresh: the next success clears the error and shows the new page.
        m_summary = Reply::json(summaryBody());
        m_page = Reply::json(pageBody(0));
        quickfind::swipeDown(find("securityList"), 220);
        QTRY_COMPARE(shown(), QStringLiteral("postureCard eventsHeader eventsEmpty"));
        QCOMPARE(model()->errorMessage(), QString());
        QCOMPARE(m_toasts.size(), 1);
    }

    // The empty page shows its placeholder whatever the summary says; no reasons, no reason card.
    void emptyEvents()
    {
        m_page = Reply::json(pageBody(0));
        show();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(shown(), QStringLiteral("postureCard eventsHeader eventsEmpty"));
        QQuickItem *empty = find("eventsEmpty");
        QStringList texts;
        for (QQuickItem *t : quickfind::all(empty, QString()))
            if (t->inherits("QQuickText"))
                texts << t->property("text").toString();
        QVERIFY2(texts.contains(QStringLiteral("近 7 天没有安全事件")), qPrintable(texts.join('|')));
        QVERIFY(texts.contains(QStringLiteral("没有检测到调试、注入或异常验证行为")));
    }

    // 403 is the notice, also after data and during a refresh; another failure leaves it and is one toast.
    void permissionNotice()
    {
        show();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(shown(), QStringLiteral("postureCard eventsHeader rows:3"));

        m_page = Reply::json(R"({"msg": "无权查看"})", 403);
        pressRefresh();
        QTRY_COMPARE(shown(), QStringLiteral("securityDenied"));
        QVERIFY(m_toasts.isEmpty()); // a state, not an error
        QCOMPARE(view()->property("shownState").toString(), QStringLiteral("denied"));

        m_page = Reply::json(R"({"msg": "服务繁忙"})", 500).after(300);
        pressRefresh();
        QTRY_VERIFY(model()->isLoading());
        QCOMPARE(shown(), QStringLiteral("securityDenied"));
        QTRY_VERIFY(!model()->isLoading());
        QCOMPARE(shown(), QStringLiteral("securityDenied"));
        QTRY_COMPARE(m_toasts, QStringList{QString::number(int(ToastStyle::Error)) + ":服务繁忙"});

        m_page = Reply::json(pageBody(2));
        pressRefresh();
        QTRY_COMPARE(shown(), QStringLiteral("postureCard eventsHeader rows:2"));
        QCOMPARE(m_toasts.size(), 1);
    }

    // An age is counted to the load that brought it: a refresh with the very same incidents later on moves
    // every row's age, and a failed one leaves them as the last load had them.
    void agesFollowEachLoad()
    {
        m_page = Reply::json(R"({"code": 0, "data": {"items": [
            {"id": 1, "reason_label": "内存注入", "timestamp": "2026-03-01T10:00:00Z"},
            {"id": 2, "reason_label": "检测到调试器", "timestamp": "2026-03-01 09:58:00"}]}})");
        m_now = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 30), Qt::UTC);
        show();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(ages(), (QStringList{"刚刚", "2 分钟前"}));

        m_now = m_now.addSecs(5 * 60);
        pressRefresh();
        QTRY_COMPARE(ages(), (QStringList{"5 分钟前", "7 分钟前"}));

        m_now = m_now.addSecs(3 * 3600);
        m_summary = Reply::json(R"({"msg": "服务繁忙"})", 500);
        pressRefresh();
        QTRY_COMPARE(m_toasts.size(), 1);
        QCOMPARE(ages(), (QStringList{"5 分钟前", "7 分钟前"}));
    }

    // Counts beyond 2^53 reach the screen digit for digit.
    void hugeCountsShownExactly()
    {
        m_summary = Reply::json(
            summaryBody("9007199254740993", R"([{"reason_code": "a", "label": "内存注入", "count": 9007199254740993},
                                                                  {"reason_code": "b", "count": "9223372036854775807"}])"));
        show();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(find("reasonCard"));
        QStringList counts;
        for (QQuickItem *t : quickfind::all(find("reasonCard"), "reasonCount"))
            counts << textOf(t);
        QCOMPARE(counts, (QStringList{"9007199254740993", "9223372036854775807"}));
        QCOMPARE(textOf(find("postureCount")), QStringLiteral("9007199254740993"));
        // The long count shrinks: the pill and the wrapped detail stay inside the card.
        QQuickItem *card = find("postureCard");
        for (const char *name : {"riskPill", "postureDetail"}) {
            QQuickItem *item = find(QString::fromLatin1(name));
            QTRY_VERIFY2(item->mapToItem(card, QPointF(item->width(), 0)).x() <= card->width() - 18 + 0.5, name);
        }
        QCOMPARE(textOf(find("postureDetail")),
                 QStringLiteral("有 9007199254740993 条防护事件，均为中低风险或已自动处置。"));
    }
};

QTEST_MAIN(TestSecurityView)
#include "tst_security_view.moc"
