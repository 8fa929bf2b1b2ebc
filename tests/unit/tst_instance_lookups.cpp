// The sheets that fetch their own instance list, when that read fails: with the back end stopped the card
// sheets say why and stop their spinner; with the session gone every sheet ends the session, as every read does.
#include "AnnouncementEditorModel.h"
#include "CardForms.h"
#include "Notifications.h"
#include "RunTask.h"
#include "ScreenHarness.h"
#include "ScriptedBackend.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

QCoro::Task<> lookUp(QObject *sheet)
{
    if (auto *form = qobject_cast<CardSheetForm *>(sheet))
        return form->loadInstancesTask();
    return qobject_cast<AnnouncementEditorModel *>(sheet)->loadInstancesTask();
}

std::unique_ptr<QObject> makeSheet(const QString &name)
{
    if (name == QLatin1String("generation"))
        return std::make_unique<CardGenerateForm>();
    if (name == QLatin1String("import"))
        return std::make_unique<CardImportForm>();
    return std::make_unique<AnnouncementEditorModel>();
}

} // namespace

class TestInstanceLookups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedLookup_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<bool>("banner");
        QTest::addColumn<int>("expiries");
        // clang-format off
        QTest::newRow("generation, back end stopped") << QStringLiteral("generation") << false << true << 0;
        QTest::newRow("generation, session gone") << QStringLiteral("generation") << true << false << 1;
        QTest::newRow("import, back end stopped") << QStringLiteral("import") << false << true << 0;
        QTest::newRow("import, session gone") << QStringLiteral("import") << true << false << 1;
        // The editor drops a failed lookup, but not the end of the session.
        QTest::newRow("announcement editor, back end stopped") << QStringLiteral("announcement") << false << false << 0;
        QTest::newRow("announcement editor, session gone") << QStringLiteral("announcement") << true << false << 1;
        // clang-format on
    }
    void failedLookup()
    {
        QFETCH(QString, sheet);
        QFETCH(bool, signedOut);
        QFETCH(bool, banner);
        QFETCH(int, expiries);
        ScriptedBackend backend;
        QVERIFY(backend.ready());
        if (signedOut)
            backend.on("GET /admin/card/instances", Reply::redirect("/admin/login?next=/admin/card/instances"));
        else
            backend.server->close(); // nothing listens: every connection is refused
        QSignalSpy expired(&Notifications::instance(), &Notifications::sessionExpired);
        std::unique_ptr<QObject> form = makeSheet(sheet);

        // The card sheets' instance field, as the sheet shows it.
        std::unique_ptr<QQmlEngine> engine;
        std::unique_ptr<QQuickWindow> window;
        QQuickItem *field = nullptr;
        if (qobject_cast<CardSheetForm *>(form.get())) {
            QString error;
            window = screenharness::showWindow(engine, "CardInstanceField { objectName: \"field\" }", {390, 200},
                                               &error);
            QVERIFY2(window, qPrintable(error));
            field = quickfind::item(window.get(), QStringLiteral("field"));
            QVERIFY(field);
            field->setProperty("form", QVariant::fromValue(form.get()));
        }
        const auto shown = [&](const char *name) {
            QQuickItem *item = quickfind::item(field, QString::fromLatin1(name));
            return item && item->isVisible();
        };

        QCoro::Task<> lookup = lookUp(form.get());
        if (field)
            QVERIFY(shown("instancesLoading"));
        runTask(std::move(lookup));

        QCOMPARE(expired.size(), expiries);
        const QString text = form->property("errorMessage").toString();
        QCOMPARE(!text.isEmpty(), banner);
        // The session's end is told by the shell, not by the sheet.
        QVERIFY(text != QStringLiteral("登录已失效，请重新登录"));
        if (field) {
            QVERIFY(!shown("instancesLoading"));
            QVERIFY(shown("instancesFailed"));
            QVERIFY(!shown("instanceField"));
        }
    }

    // A lookup started again after a failure spins again, and its list replaces the failure.
    void lookupAfterAFailure()
    {
        ScriptedBackend backend;
        QVERIFY(backend.ready());
        backend.server->enqueue(Reply::text("down", 503));
        backend.server->enqueue(Reply::json(R"({"items":[{"id":4,"name":"甲"}]})").untilReleased());
        CardGenerateForm form;
        QSignalSpy failedChanged(&form, &CardSheetForm::instancesFailedChanged);
        runTask(form.loadInstancesTask());
        QVERIFY(form.instancesFailed());

        QCoro::Task<> again = form.loadInstancesTask();
        QVERIFY(!form.instancesFailed());
        QCOMPARE(failedChanged.size(), 2);
        QVERIFY(backend.server->waitForRequests(2));
        backend.server->releaseHeld();
        runTask(std::move(again));
        QVERIFY(!form.instancesFailed());
        QCOMPARE(form.instanceCount(), 1);
        QCOMPARE(form.selectedInstance(), std::optional<qint64>(4));
        QCOMPARE(failedChanged.size(), 2);
    }
};

QTEST_MAIN(TestInstanceLookups)
#include "tst_instance_lookups.moc"
