#include "APIClient.h"
#include "RunTask.h"
#include "TlsTestServer.h"

#include <QtTest>

/// The request pipeline against the scripted TLS server.
class TestAPIClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void getTextOverTls()
    {
        TlsTestServer server;
        QVERIFY2(server.isReady(), qPrintable(server.errorText()));
        APIClient client(testSettings(server));
        server.enqueue(Reply::text("hello"));
        QCOMPARE(runTask(client.getText(QStringLiteral("/admin/x"))), QStringLiteral("hello"));
        QCOMPARE(server.requestCount(), 1);
        qDebug().noquote() << server.lastRequest().raw;
    }
};

QTEST_GUILESS_MAIN(TestAPIClient)
#include "tst_apiclient.moc"
