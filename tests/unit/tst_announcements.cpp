#include "AnnouncementEditorModel.h"
#include "AnnouncementListModel.h"
#include "AnnouncementsViewModel.h"
#include "Notifications.h"
#include "Pasteboard.h"
#include "RunTask.h"
#include "ScriptedBackend.h"
#include "WriteWindow.h"

#include <QAbstractItemModelTester>
#include <QtTest>

// Lets a whole Reply be a column of a data-driven test, since addColumn and QFETCH pass values
// through the meta-type system.
Q_DECLARE_METATYPE(Reply)

namespace {

const QByteArray ListPath = "/admin/api/announcements";

// The rows differ on purpose: software_id comes as a number, as null and as the string "4", and
// the last row has no software_name. Two of the three are active. Many expected texts, ids and
// counts below depend on these values.
const QByteArray ThreeAnnouncements = R"([
    {"id": 7, "title": "A", "content": "<p>a</p>", "is_active": true, "software_id": 3, "software_name": "Borvi"},
    {"id": 12345, "title": "B", "content": "b", "is_active": false, "software_id": null, "software_name": ""},
    {"id": 9, "title": "C", "content": "c", "is_active": true, "software_id": "4"}
])";

} // namespace

/// The announcement screen's model, list and editor, against a scripted back end.
class TestAnnouncements : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ScriptedBackend> m_backend;
    // Collects what the models copy, in order, in place of the real clipboard.
    QStringList m_copied;

    ScriptedBackend &backend() { return *m_backend; }

    // Returns a model whose first load has finished, so one list GET is already recorded and later
    // counts include it. The model tester is a child of the model and is deleted with it.
    std::unique_ptr<AnnouncementsViewModel> loadedModel()
    {
        auto model = std::make_unique<AnnouncementsViewModel>();
        // The list is checked throughout every reload and change a test makes.
        new QAbstractItemModelTester(model->rows(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     model.get());
        runTask(model->load());
        return model;
    }

    // Returns a copy, so the caller's announcement stays as it was when a later reload replaces
    // the list. An unknown id gives a default-constructed announcement rather than a failure.
    static Announcement byId(const AnnouncementsViewModel &model, qint64 id)
    {
        for (const Announcement &a : model.announcements()) {
            if (a.id == id)
                return a;
        }
        return {};
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so recorded
    // requests never carry over.
    void init()
    {
        m_backend = std::make_unique<ScriptedBackend>();
        // A failed check here makes Qt Test skip the test function itself, so tests do not run
        // against a server that did not start.
        QVERIFY2(backend().ready(), qPrintable(backend().server->errorText()));
        // The default list reply. A test that needs another one scripts the same route again
        // before loading.
        backend().on("GET " + ListPath, Reply::json(ThreeAnnouncements));
        m_copied.clear();
        Pasteboard::setWriter([this](const QString &text) { m_copied << text; });
    }

    void cleanup()
    {
        // Drops the lambda that holds a pointer to this object.
        Pasteboard::setWriter({});
        m_backend.reset();
    }

    void loadFillsTheRowsAndTheSubtitle()
    {
        auto model = loadedModel();
        const AnnouncementListModel *rows = model->rows();
        QCOMPARE(rows->rowCount(), 3);
        // The second number counts active rows: 7 and 9 are active and 12345 is not, which gives
        // 2.
        QCOMPARE(model->subtitle(), QStringLiteral("3 条公告 \u00B7 2 条启用中"));
        const auto at = [&](int row, int role) { return rows->data(rows->index(row), role); };
        QCOMPARE(at(1, AnnouncementListModel::IdTextRole).toString(), QStringLiteral("ID 12345"));
        QCOMPARE(at(0, AnnouncementListModel::SoftwareNameRole).toString(), QStringLiteral("Borvi"));
        QCOMPARE(at(1, AnnouncementListModel::ActiveRole).toBool(), false);
    }

    void loadShapes_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("error");
        // clang-format off
        QTest::newRow("empty") << Reply::json("[]") << "0 条公告 \u00B7 0 条启用中" << "";
        // The list may also sit under a "data" key, and a numeric is_active of 1 counts as active.
        QTest::newRow("under data") << Reply::json(R"({"data": [{"id": 1, "title": "x", "is_active": 1}]})")
                                    << "1 条公告 \u00B7 1 条启用中" << "";
        // HTML instead of JSON is reported as an error that names the path, and the list stays
        // empty.
        QTest::newRow("a page") << Reply::html("<html></html>") << "0 条公告 \u00B7 0 条启用中"
                                << "/admin/api/announcements 返回的是网页而不是数据，服务端可能还没更新";
        // clang-format on
    }
    void loadShapes()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, subtitle);
        QFETCH(QString, error);
        backend().on("GET " + ListPath, reply);
        AnnouncementsViewModel model;
        runTask(model.load());
        QCOMPARE(model.subtitle(), subtitle);
        QCOMPARE(model.errorMessage(), error);
        // Only a load without an error sets the flag; a valid but empty list does set it.
        QCOMPARE(model.hasLoadedOnce(), error.isEmpty());
    }

    void toggleAndDeleteSendExactlyTheirBodies()
    {
        auto model = loadedModel();
        // The delay keeps the toggle in flight long enough for the busy row to be seen.
        backend().on("POST /admin/api/announcements/update/7", Reply::json(R"({"msg": "ok"})").after(150));
        backend().on("POST /admin/api/announcements/update/12345", Reply::json("{}"));
        backend().on("POST /admin/api/announcements/delete/7", Reply::json("{}"));

        // A QCoro task starts running when it is called, so row 7 is marked busy before anything
        // waits on the task.
        auto task = model->toggle(byId(*model, 7));
        QCOMPARE(model->busyRows(), QSet<qint64>{7});
        QCOMPARE(runTask(std::move(task)), QStringLiteral("公告已停用"));
        QCOMPARE(model->busyRows(), QSet<qint64>{});
        QCOMPARE(runTask(model->toggle(byId(*model, 12345))), QStringLiteral("公告已启用"));
        QCOMPARE(runTask(model->remove(byId(*model, 7))), QStringLiteral("已删除公告"));

        const auto off = backend().sent("POST", "/admin/api/announcements/update/7");
        QCOMPARE(off.size(), 1);
        // The body holds the opposite of the row's current state and no other field: 7 was active,
        // so false is sent.
        QCOMPARE(off.at(0).body, QByteArray(R"({"is_active":false})"));
        QCOMPARE(off.at(0).header("X-CSRF-Token"), QByteArray("tok"));
        QCOMPARE(backend().sent("POST", "/admin/api/announcements/update/12345").at(0).body,
                 QByteArray(R"({"is_active":true})"));
        QCOMPARE(backend().sent("POST", "/admin/api/announcements/delete/7").at(0).body, QByteArray("{}"));
        // One GET from loadedModel() plus one reload after each of the three successful changes.
        QCOMPARE(backend().sent("GET", ListPath).size(), 4);
    }

    void refusalsReturnTheirTextAndKeepTheList_data()
    {
        QTest::addColumn<int>("which"); // 0 toggle, 1 delete, 2 create, 3 update
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("toggle, message") << 0 << Reply::json(R"({"msg": "公告不存在"})", 400) << "公告不存在";
        // The refusal text is read from "error" as well as from "msg".
        QTest::newRow("delete, message") << 1 << Reply::json(R"({"error": "不可删除"})", 400) << "不可删除";
        // With neither key in the body, the text is built from the HTTP status.
        QTest::newRow("create, no message") << 2 << Reply::json("{}", 500) << "请求失败 (HTTP 500)";
        QTest::newRow("update, message") << 3 << Reply::json(R"({"msg": "公告标题不能为空"})", 400) << "公告标题不能为空";
        // clang-format on
    }
    void refusalsReturnTheirTextAndKeepTheList()
    {
        QFETCH(int, which);
        QFETCH(Reply, reply);
        QFETCH(QString, text);
        auto model = loadedModel();
        // All three routes give the same refusal, so "which" alone decides the call under test.
        backend().on("POST /admin/api/announcements/update/7", reply);
        backend().on("POST /admin/api/announcements/delete/7", reply);
        backend().on("POST /admin/api/announcements/create", reply);
        const Announcement a = byId(*model, 7);
        QString result;
        switch (which) {
        case 0: result = runTask(model->toggle(a)); break;
        case 1: result = runTask(model->remove(a)); break;
        // create() and update() return nullopt on success, which becomes an empty string here and
        // cannot match the expected text.
        case 2: result = runTask(model->create(AnnouncementDraft{})).value_or(QString()); break;
        default: result = runTask(model->update(AnnouncementDraft{}, 7)).value_or(QString()); break;
        }
        QCOMPARE(result, text);
        QCOMPARE(model->errorMessage(), text);
        QCOMPARE(model->rows()->rowCount(), 3);
        QCOMPARE(model->busyRows(), QSet<qint64>{});
        // Still only the first load: a refused change does not reload the list.
        QCOMPARE(backend().sent("GET", ListPath).size(), 1);
    }

    void createAndUpdateSendTheDraftsBody()
    {
        auto model = loadedModel();
        backend().on("POST /admin/api/announcements/create", Reply::json(R"({"success": false})"));
        backend().on("POST /admin/api/announcements/update/9", Reply::json("{}"));
        AnnouncementDraft draft;
        draft.title = QStringLiteral("  标题 ");
        draft.content = QStringLiteral("<p>x</p>");
        draft.isActive = true;
        // Any 2xx counts as success, whatever the body says.
        QCOMPARE(runTask(model->create(draft)), std::nullopt);
        draft.softwareID = 4;
        draft.isActive = false;
        QCOMPARE(runTask(model->update(draft, 9)), std::nullopt);

        const QJsonObject created = ScriptedBackend::jsonBody(
            backend().sent("POST", "/admin/api/announcements/create").at(0));
        // The title goes out with its spaces untrimmed, and an unset softwareID leaves the key out
        // instead of sending null.
        QCOMPARE(created, (QJsonObject{{"title", "  标题 "}, {"content", "<p>x</p>"}, {"is_active", true}}));
        const RecordedRequest updated = backend().sent("POST", "/admin/api/announcements/update/9").at(0);
        QCOMPARE(
            ScriptedBackend::jsonBody(updated),
            (QJsonObject{{"title", "  标题 "}, {"content", "<p>x</p>"}, {"is_active", false}, {"software_id", 4}}));
        // Parsed JSON no longer shows how the number was written, so the raw text is checked for a
        // plain integer.
        QVERIFY(updated.body.contains("\"software_id\":4"));
        QCOMPARE(backend().sent("GET", ListPath).size(), 3);
    }

    void detailAnswersFromTheListAndLoadsOnceWhenMissing()
    {
        auto model = loadedModel();
        // Id 9 is in the loaded list, so no request is made; its software_id "4" has been read as
        // the number 4.
        const auto found = runTask(model->detail(9));
        QVERIFY(found);
        QCOMPARE(found->softwareID, std::optional<qint64>(4));
        QCOMPARE(found->content, QStringLiteral("c"));
        QCOMPARE(backend().sent("GET", ListPath).size(), 1);

        // No row has this id, so detail() reloads the list once, searches again and then gives up
        // with nullopt.
        QCOMPARE(runTask(model->detail(404)), std::nullopt);
        QCOMPARE(backend().sent("GET", ListPath).size(), 2);
    }

    void detailWhileLoadingSearchesAtOnce()
    {
        backend().on("GET " + ListPath, Reply::json(ThreeAnnouncements).after(200));
        AnnouncementsViewModel model;
        auto running = model.load();
        // Id 7 is in the reply still on its way, so nullopt shows that detail() neither waits for
        // the running load nor starts a second one.
        QCOMPARE(runTask(model.detail(7), 1), std::nullopt);
        // Finishes the load while the model it works on still exists.
        runTask(std::move(running));
        QCOMPARE(backend().sent("GET", ListPath).size(), 1);
    }

    void openEditorFallsBackToTheRowsValues()
    {
        auto model = loadedModel();
        QSignalSpy ready(model.get(), &AnnouncementsViewModel::editorReady);
        // Id 55 is not in the list, so looking it up finds nothing and the draft has to come from
        // these values.
        Announcement gone;
        gone.id = 55;
        gone.title = QStringLiteral("旧");
        gone.isActive = true;
        gone.softwareID = 2;
        auto task = model->openEditorTask(gone);
        QVERIFY(model->isLoadingDraft());
        runTask(std::move(task));
        QVERIFY(!model->isLoadingDraft());
        QCOMPARE(ready.size(), 1);
        // The draft is the signal's second argument.
        const auto draft = ready.at(0).at(1).value<AnnouncementDraft>();
        QCOMPARE(draft.title, QStringLiteral("旧"));
        QCOMPARE(draft.softwareID, std::optional<qint64>(2));
    }

    void copyAllTitlesJoinsThemByLine()
    {
        ToastCenter toast;
        auto model = loadedModel();
        ToastCenter::setShared(&toast);
        model->copyAllTitles();
        // One write, with the titles in list order.
        QCOMPARE(m_copied, QStringList{"A\nB\nC"});
        QCOMPARE(toast.text(), QStringLiteral("已复制 3 条标题"));
        QCOMPARE(toast.style(), ToastStyle::Success);

        AnnouncementsViewModel empty;
        ToastCenter::setShared(&toast);
        empty.copyAllTitles();
        // An empty list still writes an empty string and still shows a toast.
        QCOMPARE(m_copied.last(), QString());
        QCOMPARE(toast.text(), QStringLiteral("已复制 0 条标题"));
    }

    void confirmationsToast()
    {
        ToastCenter toast;
        auto model = loadedModel();
        ToastCenter::setShared(&toast);
        backend().on("POST /admin/api/announcements/delete/9", Reply::json(R"({"msg": "已被引用"})", 409));
        model->confirmDelete(byId(*model, 9));
        // confirmDelete() returns no task to run, so the test polls until the toast appears.
        QTRY_COMPARE(toast.text(), QStringLiteral("已被引用"));
        QCOMPARE(toast.style(), ToastStyle::Info);
    }

    void lostSignInPostsTheNotice()
    {
        auto model = loadedModel();
        backend().on("POST /admin/api/announcements/update/7", Reply::empty(401));
        QSignalSpy expired(&Notifications::instance(), &Notifications::sessionExpired);
        QCOMPARE(runTask(model->toggle(byId(*model, 7))), QStringLiteral("登录已失效，请重新登录"));
        QCOMPARE(runTask(model->update(AnnouncementDraft{}, 7)), std::optional<QString>("登录已失效，请重新登录"));
        QCOMPARE(expired.size(), 2);
        // Unlike other refusals, a lost sign-in leaves errorMessage empty; the text is returned
        // and sessionExpired is emitted once per call, twice here.
        QCOMPARE(model->errorMessage(), QString());
    }

    // ---- the editor

    void editorSubmitRule_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("instance");
        QTest::addColumn<bool>("canSubmit");
        // clang-format off
        QTest::newRow("complete") << "t" << "c" << true << true;
        QTest::newRow("title of spaces") << " \t" << "c" << true << false;
        // Spaces and tabs alone do not make a title, but a line break does. The body is stricter:
        // line breaks count as blank there too.
        QTest::newRow("title of a line break") << "\n" << "c" << true << true;
        QTest::newRow("body of blanks and line breaks") << "t" << " \n\t\n" << true << false;
        QTest::newRow("no instance") << "t" << "c" << false << false;
        // clang-format on
    }
    void editorSubmitRule()
    {
        QFETCH(QString, title);
        QFETCH(QString, content);
        QFETCH(bool, instance);
        QFETCH(bool, canSubmit);
        AnnouncementEditorModel editor;
        editor.setTitle(title);
        editor.setContent(content);
        if (instance)
            editor.setSoftwareIDForQml(3);
        QCOMPARE(editor.canSubmit(), canSubmit);
    }

    void editorNamesTheChosenInstance()
    {
        backend().on("GET /admin/card/instances", Reply::json(R"({"items": [{"id": 3, "name": "Borvi"}]})"));
        AnnouncementEditorModel editor;
        QCOMPARE(editor.selectedInstanceName(), QStringLiteral("请选择实例"));
        editor.setSoftwareIDForQml(3);
        QCOMPARE(editor.selectedInstanceName(), QStringLiteral("请选择实例")); // not loaded yet
        // Created after the id was chosen, so it counts only the change caused by the instances
        // arriving.
        QSignalSpy named(&editor, &AnnouncementEditorModel::selectionTextChanged);
        runTask(editor.loadInstancesTask());
        QCOMPARE(editor.selectedInstanceName(), QStringLiteral("Borvi"));
        QCOMPARE(named.size(), 1);
        // An id that is not among the loaded instances shows the same placeholder as no choice.
        editor.setSoftwareIDForQml(99);
        QCOMPARE(editor.selectedInstanceName(), QStringLiteral("请选择实例"));
    }

    // A lost sign-in is the end of the session, not a failure to drop: tst_instance_lookups.
    void editorDropsAFailedLookup()
    {
        backend().on("GET /admin/card/instances", Reply::empty(500));
        QSignalSpy expired(&Notifications::instance(), &Notifications::sessionExpired);
        AnnouncementEditorModel editor;
        // Chosen before the lookup so the test can show that a failed lookup leaves the choice
        // alone.
        editor.setSoftwareIDForQml(3);
        runTask(editor.loadInstancesTask());
        QCOMPARE(editor.instances().size(), 0);
        QCOMPARE(editor.softwareIDForQml(), QVariant::fromValue(qint64(3)));
        QCOMPARE(editor.errorMessage(), QString());
        QCOMPARE(expired.size(), 0);
    }

    void closedEditorEndsItsLookup()
    {
        backend().on("GET /admin/card/instances", Reply::json(R"({"items": []})").after(2000));
        auto editor = std::make_unique<AnnouncementEditorModel>();
        auto lookup = editor->loadInstancesTask();
        // Makes sure the request has reached the server, so the editor is destroyed in the middle
        // of the lookup.
        QVERIFY(backend().server->waitForRequests(1));
        editor.reset();
        // The task outlives its editor and has to end without waiting out the 2000 ms reply.
        runTask(std::move(lookup), 500);
    }

    void editorSubmitsOnceAndShowsWhatComesBack()
    {
        ToastCenter toast;
        AnnouncementEditorModel editor;
        ToastCenter::setShared(&toast);
        Announcement a;
        a.id = 7;
        editor.setAnnouncement(a);
        AnnouncementDraft start;
        start.title = QStringLiteral("t");
        start.content = QStringLiteral("c");
        start.softwareID = 3;
        editor.setDraft(start);
        QCOMPARE(editor.navigationTitle(), QStringLiteral("编辑公告"));
        QCOMPARE(editor.submitTitle(), QStringLiteral("保存公告"));

        QList<AnnouncementDraft> sent;
        // A lambda's captures live in the closure, not in the coroutine frame, so "sent" is used
        // before the first co_await.
        editor.setSubmit([&](AnnouncementDraft d) -> QCoro::Task<std::optional<QString>> {
            sent << d;
            co_await later(50);
            co_return QStringLiteral("公告标题不能为空");
        });
        editor.submit();
        QCOMPARE(editor.submitTitle(), QStringLiteral("提交中…"));
        // Ignored because the first submit is still saving; "sent" therefore holds one draft.
        editor.submit();
        QTRY_COMPARE(editor.isSaving(), false);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(editor.errorMessage(), QStringLiteral("公告标题不能为空"));
        // A refusal keeps the typed values, so the user can correct them and submit again.
        QCOMPARE(editor.title(), QStringLiteral("t"));

        QSignalSpy finished(&editor, &AnnouncementEditorModel::finished);
        // An optional holding an empty string counts as success, just as nullopt does.
        editor.setSubmit([](AnnouncementDraft) -> QCoro::Task<std::optional<QString>> { co_return QString(); });
        waitOutWriteWindow();
        runTask(editor.submitTask());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(toast.text(), QStringLiteral("公告已保存"));
    }

    void editorRoutesToCreateOrUpdate()
    {
        auto model = loadedModel();
        backend().on("POST /admin/api/announcements/create", Reply::json("{}"));
        // The delay keeps the update in flight when the editor is destroyed right after submit().
        backend().on("POST /admin/api/announcements/update/7", Reply::json("{}").after(150));
        ToastCenter toast;
        AnnouncementEditorModel creator;
        creator.setScreenModel(model.get());
        ToastCenter::setShared(&toast);
        creator.setTitle(QStringLiteral("t"));
        creator.setContent(QStringLiteral("c"));
        creator.setSoftwareIDForQml(3);
        // No announcement was set on this editor, so submitting goes to the create route; the one
        // below has id 7 and goes to update.
        runTask(creator.submitTask());
        QCOMPARE(toast.text(), QStringLiteral("公告已发布"));
        QCOMPARE(ScriptedBackend::jsonBody(backend().sent("POST", "/admin/api/announcements/create").at(0))
                     .value("software_id"),
                 QJsonValue(3));

        // Closed while saving: the update still lands and toasts.
        auto editor = std::make_unique<AnnouncementEditorModel>();
        editor->setScreenModel(model.get());
        ToastCenter::setShared(&toast);
        editor->setAnnouncement(byId(*model, 7));
        // The dereference relies on id 7 being in the scripted list, so detail() returns a value.
        editor->setDraft(*runTask(model->detail(7)));
        editor->submit();
        editor.reset();
        QTRY_COMPARE(toast.text(), QStringLiteral("公告已保存"));
    }
};

// Supplies main() with an application object and event loop. The moc include below is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestAnnouncements)
#include "tst_announcements.moc"
