// The operations center's query rules and access checks: who may call what, time windows, pages over
// several pages of rows, and the filters the console sends.

#include "DevBackendFixture.h"

#include <QSet>
#include <QTest>
#include <QUrl>

using namespace harness;

// Runs requests against a live demo backend and checks what each account may reach and how lists
// answer. One backend and three signed-in clients (admin, vendor, sub-account) are set up once and
// shared by the tests, so a test that changed data would disturb those after it. Paged lists are
// read through allPages(), which hands back the joined rows and the total the service reported;
// the tests then compare the two. Cases that need another permission list or no session build
// their own Fixture or Client.
class DevBackendOpsRulesTest : public QObject
{
    Q_OBJECT

private:
    Fixture m_fx;
    Client *m_admin = nullptr;
    Client *m_vendor = nullptr;
    Client *m_sub = nullptr;

    /// Every row of a paged list, page after page; fails the test when a page repeats or exceeds the size.
    QList<QJsonObject> allPages(Client &client, const QString &path, const QString &query, int pageSize, qint64 *total)
    {
        // A refused or oversized page ends the walk with an empty list. If the first request is
        // refused, total stays -1, so a caller comparing the row count with total gets 0 against
        // -1 and fails.
        QList<QJsonObject> rows;
        *total = -1;
        // The walk ends at the first empty page, which costs one request more than there are
        // pages: 100 rows at size 30 come as 30, 30, 30 and 10, and page 5 is empty. The bound of
        // 999 pages stops the loop should a service keep returning rows.
        for (int page = 1; page < 1000; ++page) {
            // Path and query are filled in together, but the later arg() calls scan the resulting
            // text again. A percent escape such as %2B in query would be read as place marker 2
            // and take the page number, so callers pass queries without escapes.
            const Reply r = client.get(
                QStringLiteral("%1?%2&page=%3&page_size=%4").arg(path, query).arg(page).arg(pageSize));
            if (r.status != 200)
                return {};
            // The total is taken again from each page, so the caller ends up with the one sent
            // along with the last page read.
            const QJsonObject o = r.json();
            *total = o.value(QStringLiteral("total")).toInteger();
            const QJsonArray items = o.value(QStringLiteral("items")).toArray();
            if (items.size() > pageSize)
                return {};
            for (const QJsonValue &v : items)
                rows.append(v.toObject());
            if (items.isEmpty())
                break;
        }
        return rows;
    }

private slots:
    void initTestCase()
    {
        // startSignedIn() fills the three pointers through their addresses. If this check fails,
        // Qt Test runs none of the test functions, so they can use the pointers without testing
        // them for null.
        QVERIFY(
            m_fx.startSignedIn({{&m_admin, accounts::admin}, {&m_vendor, accounts::vendor}, {&m_sub, accounts::sub}}));
    }

    void superadminSections_data()
    {
        // The column names and types must match the QFETCH calls in superadminSections(), which
        // runs once for each row below.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // clang-format off
        QTest::newRow("orders") << QByteArray("GET") << QStringLiteral("/api/desktop/orders/list?page=1&page_size=40");
        QTest::newRow("order command") << QByteArray("POST") << QStringLiteral("/api/desktop/orders/command");
        QTest::newRow("tenants") << QByteArray("GET") << QStringLiteral("/api/desktop/users");
        QTest::newRow("tenant patch") << QByteArray("PATCH") << QStringLiteral("/api/desktop/users/2");
        QTest::newRow("adjust days") << QByteArray("POST") << QStringLiteral("/api/desktop/users/2/adjust-sub-days");
        QTest::newRow("reset password") << QByteArray("POST") << QStringLiteral("/api/desktop/users/2/reset-password");
        QTest::newRow("codes") << QByteArray("GET") << QStringLiteral("/api/desktop/redemption/list?page_size=50");
        QTest::newRow("generate") << QByteArray("POST") << QStringLiteral("/api/desktop/redemption/generate");
        QTest::newRow("delete code") << QByteArray("DELETE") << QStringLiteral("/api/desktop/redemption/1");
        QTest::newRow("monitor") << QByteArray("GET") << QStringLiteral("/api/desktop/monitor");
        QTest::newRow("blacklist") << QByteArray("GET") << QStringLiteral("/api/desktop/device-blacklist");
        QTest::newRow("blacklist add") << QByteArray("POST") << QStringLiteral("/api/desktop/device-blacklist");
        QTest::newRow("blacklist remove") << QByteArray("DELETE") << QStringLiteral("/api/desktop/device-blacklist/1");
        // clang-format on
    }

    void superadminSections()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        // One body holds the fields for all the writing rows, so a row needs just a method and a
        // path. The refusal has to come before any of these values is applied.
        const QJsonObject body{{QStringLiteral("days"), 30},
                               {QStringLiteral("is_active"), false},
                               {QStringLiteral("password"), QStringLiteral("takeover123")},
                               {QStringLiteral("plan"), QStringLiteral("monthly")},
                               {QStringLiteral("count"), 1},
                               {QStringLiteral("action"), QStringLiteral("reconcile_recent")},
                               {QStringLiteral("pks"), QJsonArray{}},
                               {QStringLiteral("device_fp"), QStringLiteral("abc")},
                               {QStringLiteral("reason"), QString()}};
        // Both a vendor and its sub-account must be turned away. A failed comparison leaves the
        // function at once, so the second client is not tried after the first one fails.
        for (Client *client : {m_vendor, m_sub}) {
            // GET and DELETE carry no body; the remaining rows, POST and PATCH, send the JSON
            // above.
            const Reply r = method == "GET"      ? client->get(path)
                            : method == "DELETE" ? client->del(path)
                                                 : client->sendJson(method, path, body);
            QCOMPARE(r.status, 403);
            // A deletion's refusal is shown as its body, so it is the plain text.
            QCOMPARE(method == "DELETE" ? r.text() : r.msg(), QStringLiteral("需要超级管理员权限"));
        }
        // Nothing changed: the vendor still signs in with its password and is still active.
        QVERIFY(Client(m_fx.backend).signInOk(accounts::vendor));
        // Without a session the gate sends the client to the sign-in page.
        Client anonymous(m_fx.backend);
        // A fresh client has no session, so the answer comes from the sign-in gate and not from
        // the role check above. Either a 401 or a redirect to the sign-in page will do.
        const Reply r = anonymous.get(path);
        QVERIFY2(r.status == 401 || (r.status == 302 && r.header("Location").contains("/login")),
                 qPrintable(QString::number(r.status)));
    }

    void subAccountRules()
    {
        // With the default permissions the sub-account can read the log but not the list of
        // sub-accounts, so the 403 here is not a general refusal of that account.
        QCOMPARE(m_sub->get(QStringLiteral("/api/desktop/sub-accounts")).status, 403);
        QCOMPARE(
            m_sub->get(QStringLiteral("/api/desktop/verification-logs?time_range=today&page=1&page_size=30")).status,
            200);

        // Without its permission a sub-account may not read the log.
        Fixture narrow({QStringLiteral("--sub-permissions"), QStringLiteral("card_view_all")});
        // The permission list is a start argument, so this case runs a second backend. The shared
        // one keeps its defaults for the other tests, and the client here must be signed in
        // separately.
        QVERIFY(narrow.start());
        Client sub(narrow.backend);
        QVERIFY(sub.signInOk(accounts::sub));
        const Reply refused = sub.get(
            QStringLiteral("/api/desktop/verification-logs?time_range=today&page=1&page_size=30"));
        QCOMPARE(refused.status, 403);
        // The message tells this refusal apart from a 403 given for another reason.
        QCOMPARE(refused.msg(), QStringLiteral("没有查看验证日志的权限"));
    }

    void verificationLogPages()
    {
        for (const QString &range : {QStringLiteral("1h"), QStringLiteral("today"), QStringLiteral("24h")}) {
            qint64 total = 0;
            const QList<QJsonObject> rows = allPages(*m_vendor, QStringLiteral("/api/desktop/verification-logs"),
                                                     QStringLiteral("time_range=") + range, 30, &total);
            // Reading page by page must yield as many rows as the service counted, so a row lost
            // between two pages shows up here.
            QCOMPARE(qint64(rows.size()), total);
            // The count alone would miss a row sent twice in place of another. Duplicate ids
            // collapse in the set: 95 rows with one repeat give 94 ids, and the comparison fails.
            QSet<qint64> ids;
            for (const QJsonObject &row : rows)
                ids.insert(row.value(QStringLiteral("id")).toInteger());
            QCOMPARE(qint64(ids.size()), total);
            // Three pages of 30 hold 90 rows, so more than 90 makes the walk cross at least three
            // page borders.
            if (range == QLatin1String("24h"))
                QVERIFY2(total > 90, "the demo log spans several pages of 30");
            // The limits are wider than the windows because the clock is read after the rows were
            // fetched. One hour is 3600 seconds and gets 100 more; "today" and "24h" share 90000
            // seconds, which is 25 hours.
            const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(range == QLatin1String("1h") ? -3700
                                                                                                         : -90000);
            for (const QJsonObject &row : rows)
                QVERIFY(QDateTime::fromString(row.value(QStringLiteral("timestamp")).toString(), Qt::ISODate) >= since);
        }
        // These two walks are made for their totals; the rows are dropped. The day total also
        // serves below as the unfiltered count.
        qint64 hour = 0;
        qint64 day = 0;
        allPages(*m_vendor, QStringLiteral("/api/desktop/verification-logs"), QStringLiteral("time_range=1h"), 30,
                 &hour);
        allPages(*m_vendor, QStringLiteral("/api/desktop/verification-logs"), QStringLiteral("time_range=24h"), 30,
                 &day);
        // The comparison is strict because a service that ignored time_range would return equal
        // totals.
        QVERIFY(hour < day);

        // A page past the end is empty and keeps the total; the counters ignore the outcome filter.
        const QJsonObject past =
            m_vendor
                ->get(QStringLiteral(
                    "/api/desktop/verification-logs?time_range=24h&result=success&page=999&page_size=30"))
                .json();
        // Page 999 at 30 rows would begin at row 29941, far past the demo data.
        QVERIFY(past.value(QStringLiteral("items")).toArray().isEmpty());
        QVERIFY(past.value(QStringLiteral("total")).toInteger() > 0);
        // The request asks for successes alone, yet stats must still count the whole day, so it is
        // compared with the unfiltered total.
        QCOMPARE(past.value(QStringLiteral("stats")).toObject().value(QStringLiteral("total")).toInteger(), day);

        // A keyword is taken as sent, "+" included; blanks alone filter nothing.
        const Reply plus = m_vendor->get(
            QStringLiteral("/api/desktop/verification-logs?time_range=24h&page=1&page_size=30&keyword=")
            + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("a+b"))));
        QCOMPARE(plus.status, 200);
        // The plus sign is sent as %2B, since a bare one in a query may be read as a space. Zero
        // matches also show that the keyword was applied, because the same window without it holds
        // more than 90 rows.
        QCOMPARE(plus.json().value(QStringLiteral("total")).toInteger(), 0);
        const Reply blanks = m_vendor->get(
            QStringLiteral("/api/desktop/verification-logs?time_range=24h&page=1&page_size=30&keyword=%20%20"));
        // Two encoded spaces must give the same total as no keyword; a literal search for them
        // could give fewer.
        QCOMPARE(blanks.json().value(QStringLiteral("total")).toInteger(), day);
    }

    void orderPagesAndFilters()
    {
        // An empty q filters nothing, so this total is the upper limit for the filtered counts
        // below.
        qint64 total = 0;
        const QList<QJsonObject> rows = allPages(*m_admin, QStringLiteral("/api/desktop/orders/list"),
                                                 QStringLiteral("q="), 40, &total);
        QVERIFY2(total > 80, "the demo ledger spans several pages of 40");
        QCOMPARE(qint64(rows.size()), total);

        qint64 paid = 0;
        const QList<QJsonObject> paidRows = allPages(*m_admin, QStringLiteral("/api/desktop/orders/list"),
                                                     QStringLiteral("status=paid"), 40, &paid);
        // This loop passes on an empty list, so the comparison of the summary count with paid is
        // what catches a failed walk.
        for (const QJsonObject &o : paidRows)
            QCOMPARE(o.value(QStringLiteral("status")).toString(), QStringLiteral("paid"));
        const QJsonObject summary = m_admin
                                        ->get(
                                            QStringLiteral("/api/desktop/orders/list?page=1&page_size=40&status=paid"))
                                        .json()
                                        .value(QStringLiteral("summary"))
                                        .toObject();
        QCOMPARE(summary.value(QStringLiteral("counts")).toObject().value(QStringLiteral("paid")).toInteger(), paid);

        // The period filter counts only what fell inside it; a channel filter only that channel.
        qint64 year = 0;
        qint64 today = 0;
        allPages(*m_admin, QStringLiteral("/api/desktop/orders/list"), QStringLiteral("date_range=year"), 40, &year);
        allPages(*m_admin, QStringLiteral("/api/desktop/orders/list"), QStringLiteral("date_range=today"), 40, &today);
        // Equality is allowed: on 1 January both periods cover the same day, and a ledger may hold
        // nothing older than this year.
        QVERIFY(today <= year);
        QVERIFY(year <= total);
        qint64 wechat = 0;
        // The range expression is evaluated once, before the first pass, so wechat already holds
        // the total when it is checked after the loop. That check keeps an empty result from
        // passing.
        for (const QJsonObject &o : allPages(*m_admin, QStringLiteral("/api/desktop/orders/list"),
                                             QStringLiteral("provider=wechat"), 40, &wechat))
            QCOMPARE(o.value(QStringLiteral("provider_label")).toString(), QStringLiteral("微信"));
        QVERIFY(wechat > 0);

        // A search by user name.
        qint64 found = 0;
        for (const QJsonObject &o :
             allPages(*m_admin, QStringLiteral("/api/desktop/orders/list"), QStringLiteral("q=vendor"), 40, &found))
            QVERIFY(o.value(QStringLiteral("owner_username")).toString().contains(QStringLiteral("vendor")));
        QVERIFY(found > 0);

        // Unknown words and out-of-range numbers must be refused with 400, not replaced by a
        // default. Page numbers start at 1, and a page size of 1000 is over the limit while 40 is
        // accepted.
        for (const QString &bad : {QStringLiteral("status=refunded"), QStringLiteral("date_range=week"),
                                   QStringLiteral("page=0"), QStringLiteral("page_size=1000")})
            QCOMPARE(m_admin->get(QStringLiteral("/api/desktop/orders/list?") + bad).status, 400);
    }

    void tenantsAndCodesAreEnoughToScroll()
    {
        // Tenants come as one plain array without pages, so its size is the full count.
        QVERIFY(m_admin->get(QStringLiteral("/api/desktop/users")).jsonArray().size() > 60);
        const QJsonObject codes = m_admin->get(QStringLiteral("/api/desktop/redemption/list?page_size=50")).json();
        QVERIFY(!codes.value(QStringLiteral("items")).toArray().isEmpty());
        // An unknown status is refused here as in the order list.
        QCOMPARE(m_admin->get(QStringLiteral("/api/desktop/redemption/list?page_size=50&status=spent")).status, 400);
        const QJsonObject few = m_admin->get(QStringLiteral("/api/desktop/redemption/list?page_size=2")).json();
        // Exactly two rows show that page_size limits the answer, which needs at least two codes
        // in the demo data.
        QCOMPARE(few.value(QStringLiteral("items")).toArray().size(), 2);
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(DevBackendOpsRulesTest)
#include "tst_devbackend_ops_rules.moc"
