// Every screen model, and every sheet that reads on its own, destroyed while its read is in flight: the read's
// requests end with it at once, and what the back end sends afterwards resumes nothing (run it under the
// sanitizers: a coroutine resumed in a freed model is a use after free).
#include "AnnouncementEditorModel.h"
#include "AnnouncementsViewModel.h"
#include "BillingViewModel.h"
#include "CardForms.h"
#include "CardsViewModel.h"
#include "DashboardViewModel.h"
#include "DeviceBlacklistSectionModel.h"
#include "InstancesViewModel.h"
#include "RedemptionCodesSectionModel.h"
#include "ScriptedBackend.h"
#include "SecurityCenterViewModel.h"
#include "StartedRequests.h"
#include "SubAccountsSectionModel.h"
#include "SubscriptionOrdersSectionModel.h"
#include "SystemMonitorSectionModel.h"
#include "TenantsManageSectionModel.h"
#include "VerifyLogsSectionModel.h"

#include <QNetworkReply>
#include <QtTest>

#include <optional>

namespace {

/// How an object is made and how its read starts (again: a second read while the first runs).
struct Subject {
    std::function<QObject *()> make;
    std::function<QCoro::Task<>(QObject *)> read;
    std::function<QCoro::Task<>(QObject *)> again;
};

template<typename Model> Subject screen()
{
    return {[]() -> QObject * { return new Model; }, [](QObject *model) { return static_cast<Model *>(model)->load(); },
            [](QObject *model) { return static_cast<Model *>(model)->reload(); }};
}

template<typename Sheet> Subject sheet()
{
    const auto lookup = [](QObject *form) { return static_cast<Sheet *>(form)->loadInstancesTask(); };
    return {[]() -> QObject * { return new Sheet; }, lookup, lookup};
}

const QMap<QString, Subject> &subjects()
{
    static const QMap<QString, Subject> all{
        {QStringLiteral("cards"), screen<CardsViewModel>()},
        {QStringLiteral("instances"), screen<InstancesViewModel>()},
        {QStringLiteral("announcements"), screen<AnnouncementsViewModel>()},
        {QStringLiteral("dashboard"), screen<DashboardViewModel>()},
        {QStringLiteral("security"), screen<SecurityCenterViewModel>()},
        {QStringLiteral("billing"), screen<BillingViewModel>()},
        {QStringLiteral("device blacklist"), screen<DeviceBlacklistSectionModel>()},
        {QStringLiteral("redemption codes"), screen<RedemptionCodesSectionModel>()},
        {QStringLiteral("sub-accounts"), screen<SubAccountsSectionModel>()},
        {QStringLiteral("subscription orders"), screen<SubscriptionOrdersSectionModel>()},
        {QStringLiteral("system monitor"), screen<SystemMonitorSectionModel>()},
        {QStringLiteral("tenants"), screen<TenantsManageSectionModel>()},
        {QStringLiteral("verify logs"), screen<VerifyLogsSectionModel>()},
        {QStringLiteral("card generation sheet"), sheet<CardGenerateForm>()},
        {QStringLiteral("card import sheet"), sheet<CardImportForm>()},
        {QStringLiteral("announcement editor"), sheet<AnnouncementEditorModel>()},
    };
    return all;
}

/// A reply each read accepts, so that a read resumed after its model went goes on as far as it can.
Reply replyFor(const QByteArray &path)
{
    if (path.endsWith("/export/json") || path == "/admin/api/announcements")
        return Reply::json("[]");
    return Reply::json(R"({"items":[],"data":{}})");
}

} // namespace

class TestModelLifetimes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void destroyedMidRead_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("twice");
        QTest::addColumn<bool>("clientGoes");
        for (auto it = subjects().cbegin(); it != subjects().cend(); ++it) {
            // Twice: a screen's reload waits for a follow-up (join) or supersedes the running load; a sheet's
            // lookups overlap. The client going first is the end of the app mid-read: it aborts the requests in
            // turn, and one abort may end the others at once.
            QTest::newRow(qPrintable(it.key())) << it.key() << false << false;
            QTest::newRow(qPrintable(it.key() + QStringLiteral(", read again meanwhile"))) << it.key() << true << false;
            QTest::newRow(qPrintable(it.key() + QStringLiteral(", the client goes first")))
                << it.key() << false << true;
        }
    }
    void destroyedMidRead()
    {
        QFETCH(QString, subject);
        QFETCH(bool, twice);
        QFETCH(bool, clientGoes);
        ScriptedBackend backend;
        QVERIFY(backend.ready());
        // Every request is answered only when the test lets it.
        backend.server->setHandler([](const RecordedRequest &r) { return replyFor(r.path()).untilReleased(); });

        const Subject &s = subjects()[subject];
        StartedRequests started(backend.client.get());
        QObject *object = s.make();
        QCoro::Task<> first = s.read(object);
        std::optional<QCoro::Task<>> second;
        if (twice)
            second.emplace(s.again(object));
        QVERIFY(started.count() > 0);
        // In flight: at the server, their replies held.
        QTRY_VERIFY(backend.server->requestCount() >= started.count() - started.ended());

        if (clientGoes) {
            APIClient::setShared(nullptr);
            backend.client.reset();
        }
        delete object;
        // The cancellation resumes the read inside the destructor.
        const bool endedWithIt = first.isReady();
        // Replies that arrive now must find nothing waiting for them.
        backend.server->releaseHeld();
        QVERIFY(clientGoes || started.waitAllEnded(20000));
        // A read resumed by its reply, had it been left running, has gone on by now (decoding on a pool thread).
        QTRY_VERIFY_WITH_TIMEOUT(first.isReady(), 20000);
        QVERIFY(endedWithIt);
        if (second)
            QTRY_VERIFY(second->isReady());
    }

    // A large export still arriving when the card tab goes (signing out): the rest of it resumes nothing.
    void cardsDestroyedWhileExportArrives()
    {
        ScriptedBackend backend;
        QVERIFY(backend.ready());
        // One card, then blanks: valid JSON that takes a while to come.
        constexpr qint64 size = 4 * 1024 * 1024;
        Reply exported = Reply::stream(size, R"([{"id":1,"key":"K1","status":"unused"})", "]");
        exported.streamed->fill = ' ';
        exported.dripped(64 * 1024, 10);
        backend.on("GET /admin/card/export/json", exported);
        backend.on("GET /admin/card/status_counts", Reply::json(R"({"all":1,"unused":1})"));

        StartedRequests started(backend.client.get());
        auto *model = new CardsViewModel;
        QCoro::Task<> load = model->load();
        QNetworkReply *transfer = nullptr;
        for (QNetworkReply *reply : backend.client->network()->findChildren<QNetworkReply *>()) {
            if (reply->url().path() == QLatin1String("/admin/card/export/json"))
                transfer = reply;
        }
        QVERIFY(transfer);
        qint64 received = 0;
        connect(transfer, &QNetworkReply::downloadProgress, transfer,
                [&received](qint64 got, qint64) { received = got; });
        QTRY_VERIFY(received > 0);
        QVERIFY(received < size);

        delete model;
        const bool endedWithIt = load.isReady();
        QVERIFY(started.waitAllEnded(20000));
        QTRY_VERIFY_WITH_TIMEOUT(load.isReady(), 20000);
        QVERIFY(endedWithIt);
    }
};

QTEST_MAIN(TestModelLifetimes)
#include "tst_model_lifetimes.moc"
