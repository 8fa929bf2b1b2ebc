// A 100,000-card seed starts, exports whole, and the cached export follows every change.

#include "DevBackendHarness.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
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

    // While the 100,000-card export is built (on the first read and after a change), a small read sent
    // meanwhile is answered at once.
    void smallReadsAreNotHeldUpByTheExport()
    {
        Client c(m_backend);
        QVERIFY(c.signInOk(QStringLiteral("vendor"), QStringLiteral("vendor123")));
        const QByteArray cookies = "session=" + c.cookie("session") + "; csrf_token=" + c.csrf();
        QNetworkAccessManager nam;
        nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        const auto request = [&](const QString &path) {
            QNetworkRequest r(m_backend.url(path));
            r.setSslConfiguration(m_backend.tls());
            r.setRawHeader("Cookie", cookies);
            return nam.get(r);
        };
        for (int round = 0; round < 2; ++round) {
            // A change drops the kept export, so the next read builds it anew.
            QCOMPARE(c.postJson(QStringLiteral("/admin/card/command"),
                                {{QStringLiteral("action"), QStringLiteral("set_remarks")},
                                 {QStringLiteral("keys"), QJsonArray{QStringLiteral("nope")}},
                                 {QStringLiteral("value"), QString()}})
                         .status,
                     200);
            const QJsonArray one = c.get(QStringLiteral("/admin/card/export/json")).jsonArray();
            const QString key = one.at(round)[QStringLiteral("key")].toString();
            QCOMPARE(c.postJson(QStringLiteral("/admin/card/command"),
                                {{QStringLiteral("action"), QStringLiteral("set_remarks")},
                                 {QStringLiteral("keys"), QJsonArray{key}},
                                 {QStringLiteral("value"), QStringLiteral("轮 %1").arg(round)}})
                         .status,
                     200);
            QNetworkReply *big = request(QStringLiteral("/admin/card/export/json"));
            QTest::qWait(30); // the export has reached the server first
            QElapsedTimer timer;
            timer.start();
            QNetworkReply *small = request(QStringLiteral("/admin/card/instances"));
            QVERIFY(QTest::qWaitFor([small] { return small->isFinished(); }, 10000));
            const qint64 smallMs = timer.elapsed();
            QCOMPARE(small->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            QVERIFY(QTest::qWaitFor([big] { return big->isFinished(); }, 60000));
            QCOMPARE(big->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            const QJsonArray all = QJsonDocument::fromJson(big->readAll()).array();
            QCOMPARE(all.size(), one.size());
            QCOMPARE(all.at(round)[QStringLiteral("remarks")].toString(), QStringLiteral("轮 %1").arg(round));
            QVERIFY2(smallMs < 400, qPrintable(QStringLiteral("the small read took %1 ms").arg(smallMs)));
            big->deleteLater();
            small->deleteLater();
        }
    }
};

QTEST_GUILESS_MAIN(DevBackendBigSeedTest)
#include "tst_devbackend_bigseed.moc"
