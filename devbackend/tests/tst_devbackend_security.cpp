// The security center's two endpoints: the {"code", "data"} envelopes, the incidents of every kind on the
// first page, and the refusal of an account without the permission.

#include "DevBackendFixture.h"

#include <QSet>
#include <QTest>

#include <algorithm>

using namespace harness;

namespace {

/// A label as the service words it for the console, in Chinese, not a code or an English word.
bool isChineseLabel(const QString &label)
{
    // One character from U+4E00 to U+9FFF, the basic block of Chinese characters, is enough, so a
    // label mixing Chinese with Latin letters passes. An empty label fails, which is why callers
    // that allow one test for it first.
    return std::any_of(label.cbegin(), label.cend(), [](QChar c) { return c >= u'\u4E00' && c <= u'\u9FFF'; });
}

} // namespace

// Checks the security center's summary and incident list against a running demo backend. The
// vendor client signed in at the start is shared by the tests of content, which send nothing but
// GET requests. The access tests use clients of their own, so the shared session never affects
// their result.
class DevBackendSecurityTest : public QObject
{
    Q_OBJECT

private:
    Fixture m_fx;
    Client *m_c = nullptr;

private slots:
    void initTestCase() { QVERIFY(m_fx.startSignedIn({{&m_c, accounts::vendor}})); }

    void summaryEnvelope()
    {
        const Reply r = m_c->get(QStringLiteral("/admin/ban_center/data?hours=24"));
        QCOMPARE(r.status, 200);
        // Qt reports any JSON number as a double, so this checks that the code is a number and not
        // text; its value is left open.
        QVERIFY(r.json()[QStringLiteral("code")].isDouble());
        const QJsonObject data = r.json()[QStringLiteral("data")].toObject();
        // A missing key reads as undefined and fails isDouble(), so one check covers both presence
        // and type. The key is printed on failure to show which one it was.
        for (const char *key : {"banned_ips", "banned_hwids", "banned_cards", "incidents_window", "incidents_critical",
                                "incidents_7d", "window_hours"})
            QVERIFY2(data.value(QLatin1String(key)).isDouble(), key);
        QCOMPARE(data[QStringLiteral("window_hours")].toInt(), 24);
        QVERIFY(data[QStringLiteral("incidents_critical")].toInt() > 0);
        // The 24-hour window lies inside the seven days, so the larger period cannot count fewer
        // incidents. They are equal when nothing is older than a day.
        QVERIFY(data[QStringLiteral("incidents_7d")].toInt() >= data[QStringLiteral("incidents_window")].toInt());
        const QJsonArray top = data[QStringLiteral("top_reasons")].toArray();
        // Without this check the two loops below would pass on an empty list.
        QVERIFY(!top.isEmpty());
        // Neighbours are compared from index 1, so counts must not rise: 5, 3, 3 passes and 3, 5
        // fails.
        for (qsizetype i = 1; i < top.size(); ++i)
            QVERIFY(top.at(i - 1)[QStringLiteral("count")].toInt() >= top.at(i)[QStringLiteral("count")].toInt());
        for (const QJsonValue &reason : top)
            QVERIFY2(isChineseLabel(reason[QStringLiteral("label")].toString()),
                     qPrintable(reason[QStringLiteral("label")].toString()));
        QVERIFY(data[QStringLiteral("recent")].isArray());
        // A window of zero hours is refused, not answered with empty counts.
        QCOMPARE(m_c->get(QStringLiteral("/admin/ban_center/data?hours=0")).status, 400);
    }

    void firstPageShowsEveryKindOfIncident()
    {
        const Reply r = m_c->get(QStringLiteral("/admin/ban_center/incidents?page=1&size=20"));
        QCOMPARE(r.status, 200);
        QVERIFY(r.json()[QStringLiteral("code")].isDouble());
        const QJsonObject page = r.json()[QStringLiteral("data")].toObject();
        const QJsonArray items = page[QStringLiteral("items")].toArray();
        // The later reads of items 0, 1 and 19 rely on this page being full.
        QCOMPARE(items.size(), 20);
        QVERIFY(page[QStringLiteral("total")].toInt() > 20);
        QSet<QString> severities;
        QSet<QString> actions;
        // Both flags start false and are raised by any one row, so a single incident of each kind
        // on the page is enough.
        bool noMachine = false;
        bool noSoftware = false;
        for (const QJsonValue &v : items) {
            const QJsonObject i = v.toObject();
            // Only the presence of the key is checked. Some values may be empty, as the flags
            // below require, but the field itself may not be left out.
            for (const char *key : {"id", "timestamp", "reason_code", "reason_label", "severity", "action_label", "ip",
                                    "hwid", "card_key_masked", "software_name", "detail"})
                QVERIFY2(i.contains(QLatin1String(key)), key);
            severities.insert(i[QStringLiteral("severity")].toString());
            actions.insert(i[QStringLiteral("action_label")].toString());
            const QString reason = i[QStringLiteral("reason_label")].toString();
            QVERIFY2(isChineseLabel(reason), qPrintable(reason));
            // An incident counts as having no machine when both address and hardware id are empty;
            // one of them alone is not enough. A JSON null also reads as an empty string here.
            noMachine |= i[QStringLiteral("ip")].toString().isEmpty() && i[QStringLiteral("hwid")].toString().isEmpty();
            noSoftware |= i[QStringLiteral("software_name")].toString().isEmpty();
        }
        // The severity is the service's code, each of them and none; the action its label, or none.
        QCOMPARE(severities, (QSet<QString>{QStringLiteral("critical"), QStringLiteral("high"),
                                            QStringLiteral("medium"), QStringLiteral("low"), QString()}));
        // as_const keeps the loop from detaching the shared set, which a range-for over a
        // non-const Qt container may do.
        for (const QString &action : std::as_const(actions))
            QVERIFY2(action.isEmpty() || isChineseLabel(action), qPrintable(action));
        QVERIFY(noMachine && noSoftware);
        // The timestamps are compared as text, which follows time order as long as they share one
        // ISO format. Equal times pass.
        QVERIFY(items.at(0)[QStringLiteral("timestamp")].toString()
                >= items.at(1)[QStringLiteral("timestamp")].toString());

        const QJsonArray second = m_c->get(QStringLiteral("/admin/ban_center/incidents?page=2&size=20"))
                                      .json()[QStringLiteral("data")][QStringLiteral("items")]
                                      .toArray();
        QCOMPARE(second.size(), 20);
        // Ids fall as the list goes back in time, so the first id on page 2 must be below the last
        // on page 1. An overlap of the two pages would break this.
        QVERIFY(second.at(0)[QStringLiteral("id")].toInt() < items.at(19)[QStringLiteral("id")].toInt());
        QCOMPARE(m_c->get(QStringLiteral("/admin/ban_center/incidents?page=1&size=1000")).status, 400);
    }

    void subAccountWithoutThePermissionIsRefused()
    {
        // The shared backend runs with the default permissions, which do not include this one.
        // Both endpoints must refuse with the same message.
        Client sub(m_fx.backend);
        QVERIFY(sub.signInOk(accounts::sub));
        for (const char *path : {"/admin/ban_center/data?hours=24", "/admin/ban_center/incidents?page=1&size=20"}) {
            const Reply r = sub.get(QString::fromLatin1(path));
            QCOMPARE(r.status, 403);
            QCOMPARE(r.msg(), QStringLiteral("无权查看安全事件"));
        }
    }

    void subAccountWithThePermissionSeesThem()
    {
        // This backend grants the sub-account blacklist_manage and nothing else, so that
        // permission alone must open the summary.
        Fixture permitted({QStringLiteral("--sub-permissions"), QStringLiteral("blacklist_manage")});
        QVERIFY(permitted.start());
        Client sub(permitted.backend);
        QVERIFY(sub.signInOk(accounts::sub));
        QCOMPARE(sub.get(QStringLiteral("/admin/ban_center/data?hours=24")).status, 200);
    }

    void withoutSessionRedirectsToSignIn()
    {
        Client anonymous(m_fx.backend);
        const Reply r = anonymous.get(QStringLiteral("/admin/ban_center/data?hours=24"));
        // Either answer is accepted; what matters is that no data comes back with a 200.
        QVERIFY(r.status == 302 || r.status == 401);
    }
};

// The moc file is included after the class because Q_OBJECT is used in a source file, where the
// generated code needs the full definition.
QTEST_GUILESS_MAIN(DevBackendSecurityTest)
#include "tst_devbackend_security.moc"
