// A 100,000-card seed starts, exports whole, and the cached export follows every change.

#include "DevBackendFixture.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>

#include <memory>

using namespace harness;

class DevBackendBigSeedTest : public QObject
{
    Q_OBJECT

private:
    Fixture m_fx{{QStringLiteral("--cards"), QStringLiteral("100000")}};

private slots:
    void initTestCase() { QVERIFY(m_fx.start()); }

    void exportsEveryCardAndFollowsChanges()
    {
        Client c(m_fx.backend);
        QVERIFY(c.signInOk(accounts::vendor));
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
        QCOMPARE(c.get(QStringLiteral("/admin/card/status_counts"))
                     .json()[QStringLiteral("counts")][QStringLiteral("all")]
                     .toInt(),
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
        QCOMPARE(
            c.postJson(QStringLiteral("/admin/card/command"), {{QStringLiteral("action"), QStringLiteral("delete")},
                                                               {QStringLiteral("keys"), QJsonArray{key}}})
                .status,
            200);
        QCOMPARE(c.get(QStringLiteral("/admin/card/export/json")).jsonArray().size(), 99999);
    }

    // While the 100,000-card export is built (on the first read and after a change), a small read sent
    // meanwhile is answered at once.
    void smallReadsAreNotHeldUpByTheExport()
    {
        Client c(m_fx.backend);
        QVERIFY(c.signInOk(accounts::vendor));
        const QByteArray cookies = "session=" + c.cookie("session") + "; csrf_token=" + c.csrf();
        QNetworkAccessManager nam;
        nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        const auto request = [&](const QString &path) {
            QNetworkRequest r(m_fx.backend.url(path));
            r.setSslConfiguration(m_fx.backend.tls());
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
            // Two idle connections first, so neither read waits for a handshake behind the other (on another
            // path than the small read's, whose log line is looked for below).
            QList<QNetworkReply *> warm{request(QStringLiteral("/admin/card/status_counts")),
                                        request(QStringLiteral("/admin/card/status_counts"))};
            QVERIFY(QTest::qWaitFor([&warm] { return warm[0]->isFinished() && warm[1]->isFinished(); }, 60000));
            qDeleteAll(warm);
            const qsizetype logStart = m_fx.backend.stderrText().size();

            QNetworkReply *big = request(QStringLiteral("/admin/card/export/json"));
            bool bigSent = false;
            connect(big, &QNetworkReply::requestSent, this, [&bigSent] { bigSent = true; });
            QVERIFY(QTest::qWaitFor([&bigSent] { return bigSent; }, 60000));
            // The export reaches the server first: the server reads every connection on its one thread, so a
            // read sent after the export's and answered shows that the export's request has been read.
            std::unique_ptr<QNetworkReply> after(request(QStringLiteral("/admin/card/status_counts")));
            QVERIFY(QTest::qWaitFor([&after] { return after->isFinished(); }, 60000));
            QCOMPARE(after->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            QNetworkReply *small = request(QStringLiteral("/admin/card/instances"));
            QVERIFY(QTest::qWaitFor([small] { return small->isFinished(); }, 60000));
            QCOMPARE(small->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            QVERIFY(QTest::qWaitFor([big] { return big->isFinished(); }, 120000));
            QCOMPARE(big->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            const QJsonArray all = QJsonDocument::fromJson(big->readAll()).array();
            QCOMPARE(all.size(), one.size());
            QCOMPARE(all.at(round)[QStringLiteral("remarks")].toString(), QStringLiteral("轮 %1").arg(round));
            // The server logs each reply as it is sent: the small read's comes before the export's, however
            // slow the build, only when the export was built off the path of other requests.
            const QByteArray bigLine = "GET /admin/card/export/json 200";
            QVERIFY(QTest::qWaitFor([&] { return m_fx.backend.stderrText().mid(logStart).contains(bigLine); }, 60000));
            const QByteArray log = m_fx.backend.stderrText().mid(logStart);
            const qsizetype smallAt = log.indexOf("GET /admin/card/instances 200");
            const qsizetype bigAt = log.indexOf(bigLine);
            QVERIFY2(smallAt >= 0 && bigAt >= 0 && smallAt < bigAt, log.constData());
            big->deleteLater();
            small->deleteLater();
        }
    }
};

QTEST_GUILESS_MAIN(DevBackendBigSeedTest)
#include "tst_devbackend_bigseed.moc"
