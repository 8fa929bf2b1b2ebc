// A 100,000-card seed starts, exports whole, and the cached export follows every change.

#include "DevBackendHarness.h"

#include <QJsonDocument>
#include <QTest>

using namespace harness;

class DevBackendBigSeedTest : public QObject
{
    Q_OBJECT

private:
    BackendProcess m_backend{{QStringLiteral("--cards"), QStringLiteral("100000")}};

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start(&error), qPrintable(error));
    }

    void exportsEveryCardAndFollowsChanges()
    {
        Client c(m_backend);
        QVERIFY(c.signInOk(QStringLiteral("vendor"), QStringLiteral("vendor123")));
        const Reply first = c.get(QStringLiteral("/admin/card/export/json"));
        QCOMPARE(first.status, 200);
        QJsonParseError err{};
        const QJsonArray cards = QJsonDocument::fromJson(first.body, &err).array();
        QCOMPARE(err.error, QJsonParseError::NoError);
        QCOMPARE(cards.size(), 100000);
        QSet<QString> keys;
        for (const QJsonValue &v : cards)
            keys.insert(v[QStringLiteral("key")].toString());
        QCOMPARE(keys.size(), 100000);
        QCOMPARE(c.get(QStringLiteral("/admin/card/status_counts")).json()[QStringLiteral("counts")][QStringLiteral("all")].toInt(),
                 100000);

        // Unchanged state, same bytes; a change shows in the next export.
        QCOMPARE(c.get(QStringLiteral("/admin/card/export/json")).body, first.body);
        const QString key = cards.at(99999)[QStringLiteral("key")].toString();
        const Reply r = c.postJson(QStringLiteral("/admin/card/command"),
                                   {{QStringLiteral("action"), QStringLiteral("set_remarks")},
                                    {QStringLiteral("keys"), QJsonArray{key}},
                                    {QStringLiteral("value"), QStringLiteral("标记")}});
        QCOMPARE(r.status, 200);
        const QJsonArray after = c.get(QStringLiteral("/admin/card/export/json")).jsonArray();
        QCOMPARE(after.size(), 100000);
        QCOMPARE(after.at(99999)[QStringLiteral("remarks")].toString(), QStringLiteral("标记"));
        QCOMPARE(c.postJson(QStringLiteral("/admin/card/command"),
                            {{QStringLiteral("action"), QStringLiteral("delete")}, {QStringLiteral("keys"), QJsonArray{key}}})
                     .status,
                 200);
        QCOMPARE(c.get(QStringLiteral("/admin/card/export/json")).jsonArray().size(), 99999);
    }
};

QTEST_GUILESS_MAIN(DevBackendBigSeedTest)
#include "tst_devbackend_bigseed.moc"
