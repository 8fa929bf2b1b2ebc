/*
 * Runs the instance list, its view model and the instance editor against a scripted HTTP back end
 * that is built anew for each test. init() scripts the list route, loadedModel() reads two
 * instances through it, and a test then scripts the writes it needs. Tasks are run to their end
 * with runTask, after which both the returned text and the requests received are compared. The
 * number of GETs on the list path shows whether an operation reloaded: loadedModel() accounts for
 * one, and a successful write adds another.
 */
#include "InstanceEditorModel.h"
#include "InstanceListModel.h"
#include "InstancesViewModel.h"
#include "Notifications.h"
#include "RunTask.h"
#include "ScriptedBackend.h"
#include "StartedRequests.h"
#include "WriteWindow.h"

#include <QAbstractItemModelTester>
#include <QtTest>

// Lets a Reply be stored in a QVariant, which test data columns and QFETCH need. It has to stand
// outside any namespace and before the first addColumn<Reply>.
Q_DECLARE_METATYPE(Reply)

namespace {

// Fields not given here keep their defaults; tests that need a version, key or strategy set it on
// the returned value.
Instance instance(qint64 id, const QString &name, const QString &number = {}, bool maintenance = false)
{
    Instance i;
    i.id = id;
    i.name = name;
    i.instanceID = number;
    i.maintenanceMode = maintenance;
    return i;
}

// Reads the rows from top to bottom, so comparing the result checks the order as well as the
// content.
QStringList names(const QAbstractItemModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row, 0), InstanceListModel::NameRole).toString();
    return out;
}

const QByteArray ListPath = "/admin/software/export/json";

// Borvi is out of maintenance and Quill is in it, so at(0) exercises switching on and at(1)
// switching off. Quill has no secret_key, so loading must also cope with that field missing.
const QByteArray TwoInstances = R"([
    {"id": 7, "name": "Borvi", "instance_id": "ab12", "maintenance_mode": false, "secret_key": "0123456789"},
    {"id": 8, "name": "Quill", "instance_id": "CD34", "maintenance_mode": true}
])";

} // namespace

/// The instance tab's list, search and operations, against a scripted back end.
class TestInstances : public QObject
{
    Q_OBJECT

private:
    // Models made inside a test are locals and are destroyed before cleanup() drops this back end.
    std::unique_ptr<ScriptedBackend> m_backend;

    ScriptedBackend &backend() { return *m_backend; }

    /// A model loaded with TwoInstances.
    std::unique_ptr<InstancesViewModel> loadedModel()
    {
        auto model = std::make_unique<InstancesViewModel>();
        // The list is checked throughout every reload and change a test makes.
        new QAbstractItemModelTester(model->filtered(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     model.get());
        // Runs the load to its end, so a test starts with two instances and exactly one list
        // request on record.
        runTask(model->load());
        return model;
    }

private Q_SLOTS:
    // Runs before each test and each data row, so no route or recorded request carries over. If
    // the check of the back end fails here, Qt Test does not run the test function.
    void init()
    {
        m_backend = std::make_unique<ScriptedBackend>();
        QVERIFY2(backend().ready(), qPrintable(backend().server->errorText()));
        // A test replaces this answer by calling on() again with the same key, as
        // loadAcceptsTheListShapes() does.
        backend().on("GET " + ListPath, Reply::json(TwoInstances));
    }

    void cleanup() { m_backend.reset(); }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"Alpha Tool", "beta", "Gamma"};
        // clang-format off
        QTest::newRow("empty") << "" << all;
        // The ideographic space U+3000 is trimmed like a space or tab; what is left is empty and
        // hides nothing.
        QTest::newRow("blanks only") << " \t\u3000" << all;
        QTest::newRow("upper-case word with spaces around") << "  TOOL " << QStringList{"Alpha Tool"};
        // The search ignores case in both directions: "AB1" finds "ab12" here, and "xy" finds
        // "XY99" two rows below.
        QTest::newRow("lower-case number part typed in upper case") << "AB1" << QStringList{"beta"};
        QTest::newRow("upper-case number typed as shown") << "XY9" << QStringList{"Gamma"};
        QTest::newRow("upper-case number typed in lower case") << "xy" << QStringList{"Gamma"};
        QTest::newRow("digits of a number") << "99" << QStringList{"Gamma"};
        // The line break stays part of the search text, and no name or number contains "beta"
        // followed by one.
        QTest::newRow("line break is not trimmed") << "beta\n" << QStringList{};
        // clang-format on
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const QList<Instance> list{instance(1, "Alpha Tool", "0001"), instance(2, "beta", "ab12"),
                                   instance(3, "Gamma", "XY99")};
        InstanceListModel model;
        model.setSource(list, text);
        QCOMPARE(names(model), expected);
    }

    void cardTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("masked");
        // clang-format off
        QTest::newRow("nine characters") << "abcdefghi" << "abcd\u2022\u2022\u2022\u2022fghi";
        QTest::newRow("eight characters") << "abcdefgh" << "\u2022\u2022\u2022\u2022";
        // Nine UTF-16 units but eight characters, since the accent belongs to the "e". Counting
        // units would show both ends.
        QTest::newRow("combining marks count once") << "e\u0301bcdefgh" << "\u2022\u2022\u2022\u2022";
        // Eight characters are hidden behind four bullets, so the bullets do not tell the length
        // of the key.
        QTest::newRow("long key") << "0123456789abcdef" << "0123\u2022\u2022\u2022\u2022cdef";
        // clang-format on
    }
    void cardTexts()
    {
        QFETCH(QString, key);
        QFETCH(QString, masked);
        QCOMPARE(InstanceListModel::maskedKey(key), masked);
    }

    // Row 0 has no version and a count at the point where the text changes to 万; row 1 has a
    // version and a count one below that point.
    void rolesShowWhatTheCardReads()
    {
        Instance i = instance(5, "n");
        i.accessCount = 10000;
        i.secretKey = QStringLiteral("0123456789");
        Instance j = instance(6, "m");
        j.version = QStringLiteral("2.1");
        j.accessCount = 9999;
        InstanceListModel model;
        model.setSource({i, j}, QString());
        const auto at = [&](int row, int role) { return model.data(model.index(row, 0), role); };
        QCOMPARE(at(0, InstanceListModel::VersionTextRole).toString(), QStringLiteral("v-"));
        QCOMPARE(at(1, InstanceListModel::VersionTextRole).toString(), QStringLiteral("v2.1"));
        // 10000 / 10000 is written with one decimal, hence "1.0万", while 9999 stays a plain
        // number.
        QCOMPARE(at(0, InstanceListModel::AccessTextRole).toString(), QStringLiteral("1.0万"));
        QCOMPARE(at(1, InstanceListModel::AccessTextRole).toString(), QStringLiteral("9999"));
        QCOMPARE(at(0, InstanceListModel::SecretKeyRole).toString(), QStringLiteral("0123456789"));
        // The instance's strategy was not set, and the card still shows a label for it.
        QCOMPARE(at(0, InstanceListModel::StrategyLabelRole).toString(), QStringLiteral("通用验证"));

        // Only the card of the busy id shows its progress mark; the change reaches that row alone.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Marks go by instance id, not by row: id 6 sits in row 1.
        model.setMarked(model.busyRole(), {6});
        QCOMPARE(at(0, InstanceListModel::BusyRole).toBool(), false);
        QCOMPARE(at(1, InstanceListModel::BusyRole).toBool(), true);
        // One signal whose first argument, the top-left index, is row 1. Announcing the whole list
        // would make the views refresh cards that did not change.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    }

    void loadReadsTheListAndCounts()
    {
        auto model = loadedModel();
        QVERIFY(model->hasLoadedOnce());
        QCOMPARE(model->instanceCount(), 2);
        QCOMPARE(model->maintenanceCount(), 1);
        // The count covers the instances the search hides.
        model->setSearchText(QStringLiteral("borvi"));
        // The search narrows only the filtered list: Quill, the one instance in maintenance, is
        // hidden here but still counted below.
        QCOMPARE(model->filtered()->rowCount(), 1);
        QCOMPARE(model->maintenanceCount(), 1);
        QCOMPARE(model->instanceCount(), 2);
    }

    void loadAcceptsTheListShapes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("count");
        // clang-format off
        QTest::newRow("empty array") << QByteArray("[]") << 0;
        // The list may also arrive in an object, under the key "rows".
        QTest::newRow("under rows") << QByteArray(R"({"rows": [{"id": 1, "name": "a"}]})") << 1;
        // clang-format on
    }
    void loadAcceptsTheListShapes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, count);
        backend().on("GET " + ListPath, Reply::json(reply));
        InstancesViewModel model;
        runTask(model.load());
        QCOMPARE(model.instanceCount(), count);
        QVERIFY(model.hasLoadedOnce());
        QCOMPARE(model.errorMessage(), QString());
    }

    // A web page in place of JSON makes the reload fail. The two instances from the first load
    // must stay, and the error names the path that answered.
    void failedLoadKeepsTheList()
    {
        auto model = loadedModel();
        backend().on("GET " + ListPath, Reply::html("<html><body>login</body></html>"));
        runTask(model->load());
        QCOMPARE(model->instanceCount(), 2);
        QCOMPARE(model->errorMessage(),
                 QStringLiteral("/admin/software/export/json 返回的是网页而不是数据，服务端可能还没更新"));
    }

    void maintenanceSwitchSendsTheOppositeAndReloads()
    {
        auto model = loadedModel();
        // The delay keeps the first write in flight while the busy mark is checked.
        backend().on("POST /admin/software/maintenance_toggle", Reply::json(R"({"msg": "ok"})").after(150));
        const Instance off = model->instances().at(0);
        const Instance on = model->instances().at(1);

        // A QCoro task starts running when it is called, so the id is already marked as busy
        // before the event loop turns.
        auto task = model->toggleMaintenance(off, QString());
        QCOMPARE(model->busyRows(), QSet<qint64>{7});
        QCOMPARE(model->filtered()->data(model->filtered()->index(0), InstanceListModel::BusyRole).toBool(), true);
        // The text tells the new state of the switch; the "ok" in the reply is not what is shown.
        QCOMPARE(runTask(std::move(task)), QStringLiteral("已开启维护模式"));
        QCOMPARE(model->busyRows(), QSet<qint64>{});
        // Quill is in maintenance, so the same call sends enabled false. The blanks around the
        // message are sent as typed.
        QCOMPARE(runTask(model->toggleMaintenance(on, QStringLiteral(" 升级中 "))), QStringLiteral("已关闭维护模式"));

        const auto sent = backend().sent("POST", "/admin/software/maintenance_toggle");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(ScriptedBackend::jsonBody(sent.at(0)), (QJsonObject{{"id", 7}, {"enabled", true}, {"message", ""}}));
        // Checks the number's type apart from its value: an id must be sent as an integer, not as
        // a floating-point number.
        QVERIFY(ScriptedBackend::jsonBody(sent.at(0)).value("id").toVariant().typeId() != QMetaType::Double);
        QCOMPARE(ScriptedBackend::jsonBody(sent.at(1)),
                 (QJsonObject{{"id", 8}, {"enabled", false}, {"message", " 升级中 "}}));
        // One GET from loadedModel() and one after each of the two writes.
        QCOMPARE(backend().sent("GET", ListPath).size(), 3);
    }

    void deletionSendsThePathWithItsQueryAndNoBody()
    {
        auto model = loadedModel();
        // The route is given without the query, though the request arrives with "?pks=7"; the full
        // target is compared below.
        backend().on("DELETE /admin/software/delete", Reply::json(R"({"msg": "ok"})"));
        // The name comes from the instance passed in, not from the reply.
        QCOMPARE(runTask(model->remove(model->instances().at(0))), QStringLiteral("已删除实例 Borvi"));
        const auto sent = backend().sent("DELETE", "/admin/software/delete");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).target, QByteArray("/admin/software/delete?pks=7"));
        QCOMPARE(sent.at(0).body, QByteArray());
        // With no body to hold a form field, the CSRF token travels in a header.
        QCOMPARE(sent.at(0).header("X-CSRF-Token"), QByteArray("tok"));
        // The first load plus the reload that follows the deletion.
        QCOMPARE(backend().sent("GET", ListPath).size(), 2);
    }

    void refusedWritesReturnTheirTextWithoutReloading_data()
    {
        QTest::addColumn<QByteArray>("route");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("deletion");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("deletion, empty body") << QByteArray("DELETE /admin/software/delete") << Reply::empty(500) << true
                                              << "删除失败";
        // A plain text body is taken as the message itself. The empty body in the row above gives
        // the deletion's own fallback instead.
        QTest::newRow("deletion, body as the message")
            << QByteArray("DELETE /admin/software/delete") << Reply::text("实例不存在", 404) << true << "实例不存在";
        QTest::newRow("switch, message") << QByteArray("POST /admin/software/maintenance_toggle")
                                         << Reply::json(R"({"msg": "维护提示过长"})", 400) << false << "维护提示过长";
        // Valid JSON without a "msg" leaves nothing to show, so the switch falls back to a text
        // with the HTTP status, unlike the deletion.
        QTest::newRow("switch, no message") << QByteArray("POST /admin/software/maintenance_toggle")
                                            << Reply::json("{}", 500) << false << "请求失败 (HTTP 500)";
        // clang-format on
    }
    void refusedWritesReturnTheirTextWithoutReloading()
    {
        QFETCH(QByteArray, route);
        QFETCH(Reply, reply);
        QFETCH(bool, deletion);
        QFETCH(QString, text);
        auto model = loadedModel();
        backend().on(route, reply);
        const Instance target = model->instances().at(0);
        const QString result = deletion ? runTask(model->remove(target))
                                        : runTask(model->toggleMaintenance(target, {}));
        QCOMPARE(result, text);
        // A refusal must clear the busy mark too, or the card would go on showing its progress.
        QCOMPARE(model->busyRows(), QSet<qint64>{});
        QCOMPARE(model->instanceCount(), 2);
        QVERIFY(model->hasLoadedOnce());
        // Still only the GET from loadedModel(): nothing changed on the server, so there is
        // nothing to read again.
        QCOMPARE(backend().sent("GET", ListPath).size(), 1);
    }

    void createAndUpdatePostTheDraftsFields()
    {
        auto model = loadedModel();
        backend().on("POST /admin/software/create", Reply::redirect("/admin/software/list"));
        // A page with status 200 counts as saved, even with an alert box in it; the page's content
        // does not decide the outcome.
        backend().on("POST /admin/software/edit/7", Reply::html("<div class=\"alert\">出错了</div>"));

        InstanceDraft draft;
        draft.name = QStringLiteral(" 新实例 ");
        draft.strategy = QStringLiteral("general");
        draft.version = QStringLiteral("1.0.0");
        draft.encryptEnabled = true;
        draft.encryptKey = QStringLiteral("k3y");
        // For create and update, nullopt means success and a text is the reason for a refusal.
        QCOMPARE(runTask(model->create(draft)), std::nullopt);
        draft.updateContent = QStringLiteral("修复");
        // The draft still holds "k3y" from the creation. With encryption off, the key must not be
        // sent, so encrypt_key is absent from the fields expected for the edit.
        draft.encryptEnabled = false;
        QCOMPARE(runTask(model->update(draft, model->instances().at(0))), std::nullopt);

        const auto created = backend().sent("POST", "/admin/software/create");
        QCOMPARE(created.size(), 1);
        QVERIFY(created.at(0).header("Content-Type").startsWith("multipart/form-data; boundary=----VantrelAdmin"));
        // Switches are sent as "y" or "n". The empty update_content and maintenance_message are
        // left out, the name keeps its blanks, and the CSRF token is a form field here.
        QCOMPARE(ScriptedBackend::multipartFields(created.at(0)), (QMap<QString, QString>{{"name", " 新实例 "},
                                                                                          {"strategy", "general"},
                                                                                          {"version", "1.0.0"},
                                                                                          {"encrypt_enabled", "y"},
                                                                                          {"maintenance_mode", "n"},
                                                                                          {"encrypt_key", "k3y"},
                                                                                          {"csrf_token", "tok"}}));
        const auto edited = backend().sent("POST", "/admin/software/edit/7");
        QCOMPARE(edited.size(), 1);
        QCOMPARE(ScriptedBackend::multipartFields(edited.at(0)), (QMap<QString, QString>{{"name", " 新实例 "},
                                                                                         {"strategy", "general"},
                                                                                         {"version", "1.0.0"},
                                                                                         {"update_content", "修复"},
                                                                                         {"encrypt_enabled", "n"},
                                                                                         {"maintenance_mode", "n"},
                                                                                         {"csrf_token", "tok"}}));
        // Both succeeded (a redirect and a 200 page alike) and reloaded.
        QCOMPARE(backend().sent("GET", ListPath).size(), 3);
    }

    void refusedSavesReturnTheServersMessageOrTheFallback_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("create, JSON msg") << false << Reply::json(R"({"msg": "实例名称已存在"})", 422) << "实例名称已存在";
        // With nothing to read in the reply, the fallback depends on the operation: this row and
        // the next differ only in that.
        QTest::newRow("create, empty") << false << Reply::empty(500) << "创建失败";
        QTest::newRow("edit, empty") << true << Reply::empty(500) << "保存失败";
        // The message is taken from the page's heading, without its tags.
        QTest::newRow("edit, page") << true << Reply::html("<h1>版本号不能超过 32 字</h1>", 400) << "版本号不能超过 32 字";
        // clang-format on
    }
    void refusedSavesReturnTheServersMessageOrTheFallback()
    {
        QFETCH(bool, editing);
        QFETCH(Reply, reply);
        QFETCH(QString, text);
        auto model = loadedModel();
        backend().on(editing ? "POST /admin/software/edit/7" : "POST /admin/software/create", reply);
        InstanceDraft draft;
        draft.name = QStringLiteral("x");
        const auto result = editing ? runTask(model->update(draft, model->instances().at(0)))
                                    : runTask(model->create(draft));
        // Creating and updating report a refusal in the same way, so one comparison serves both
        // modes.
        QCOMPARE(result, std::optional<QString>(text));
        QCOMPARE(model->errorMessage(), QString()); // a refusal is not an error of the screen
        QCOMPARE(backend().sent("GET", ListPath).size(), 1);
    }

    // The session can end in two forms: a redirect to the login page, or a 401. Where a redirect
    // leads matters, since one to the instance list means a successful save.
    void lostSignInPostsTheNoticeAndReturnsItsText()
    {
        auto model = loadedModel();
        const Reply expired = Reply::redirect("/admin/login?next=/x");
        backend().on("POST /admin/software/maintenance_toggle", expired);
        backend().on("DELETE /admin/software/delete", expired);
        backend().on("POST /admin/software/create", expired);
        backend().on("POST /admin/software/edit/7", Reply::empty(401));
        // Has to exist before the first write, because a spy records only the signals sent after
        // it was made.
        QSignalSpy expiredSpy(&Notifications::instance(), &Notifications::sessionExpired);
        const Instance target = model->instances().at(0);
        const QString lost = QStringLiteral("登录已失效，请重新登录");
        QCOMPARE(runTask(model->toggleMaintenance(target, {})), lost);
        QCOMPARE(runTask(model->remove(target)), lost);
        QCOMPARE(runTask(model->create(InstanceDraft{})), std::optional<QString>(lost));
        QCOMPARE(runTask(model->update(InstanceDraft{}, target)), std::optional<QString>(lost));
        // Each of the four writes announces the lost session once. It is not an error of this
        // screen, so errorMessage() stays empty.
        QCOMPARE(expiredSpy.size(), 4);
        QCOMPARE(model->errorMessage(), QString());
    }

    // The confirm calls return no task to wait for, so their outcome is watched through the shared
    // toast.
    void confirmationsToastTheResultButNotALostSignIn()
    {
        auto model = loadedModel();
        ToastCenter toast;
        ToastCenter::setShared(&toast);
        backend().on("POST /admin/software/maintenance_toggle", Reply::json("{}"));
        model->confirmMaintenance(model->instances().at(0), QString());
        QTRY_COMPARE(toast.text(), QStringLiteral("已开启维护模式"));
        QCOMPARE(toast.style(), ToastStyle::Info);

        // Puts up the notice by hand, so that any toast shown by the deletion would replace it and
        // be noticed below.
        toast.show(QStringLiteral("会话已过期，请重新登录"), ToastStyle::Error);
        backend().on("DELETE /admin/software/delete", Reply::empty(401));
        // Created before confirmDelete() so that the deletion's request is among those it waits
        // for.
        const StartedRequests requests(backend().client.get());
        model->confirmDelete(model->instances().at(0));
        QTRY_COMPARE(backend().sent("DELETE", "/admin/software/delete").size(), 1);
        // Without this wait the comparison below would pass at once, before the 401 had any chance
        // to change the toast.
        QVERIFY(requests.waitAllEnded()); // the refusal has been handled
        QCOMPARE(toast.text(), QStringLiteral("会话已过期，请重新登录"));
    }

    void screenGoingAwayMidRequestIsSafe()
    {
        auto model = loadedModel();
        ToastCenter toast;
        ToastCenter::setShared(&toast);
        // The reply takes 200 ms, so the model is destroyed while the deletion is under way. The
        // toast text, with the instance's name, must therefore not depend on the model still being
        // there.
        backend().on("DELETE /admin/software/delete", Reply::json("{}").after(200));
        model->confirmDelete(model->instances().at(0));
        model.reset();
        // The deletion went through: its text still reaches the toast.
        QTRY_COMPARE(toast.text(), QStringLiteral("已删除实例 Borvi"));
    }

    void screenGoingAwayEndsItsLoad()
    {
        // The reply is due after 2000 ms, well past the 500 given to runTask below, so a load that
        // waited for it would not end in time.
        backend().on("GET " + ListPath, Reply::json(TwoInstances).after(2000));
        auto model = std::make_unique<InstancesViewModel>();
        auto running = model->load();
        // Makes sure the request has reached the server; otherwise the model could go away before
        // anything was sent.
        QVERIFY(backend().server->waitForRequests(1));
        model.reset();
        // The load ends with its screen instead of waiting for the reply.
        runTask(std::move(running), 500);
    }

    // A second load during the first must return without sending a request. The first is still run
    // to its end before the requests are counted, so that a late one would show up.
    void loadWhileLoadingSendsNothing()
    {
        backend().on("GET " + ListPath, Reply::json(TwoInstances).after(200));
        InstancesViewModel model;
        auto first = model.load();
        runTask(model.load(), 1);
        runTask(std::move(first));
        QCOMPARE(backend().sent("GET", ListPath).size(), 1);
    }

    // ---- the editor

    void editorStartsFromTheMode()
    {
        // An editor without an instance creates; setInstance() turns it into one that edits, which
        // changes its titles, placeholder and starting draft.
        InstanceEditorModel create;
        QCOMPARE(create.isEditing(), false);
        QCOMPARE(create.navigationTitle(), QStringLiteral("新建实例"));
        QCOMPARE(create.saveTitle(), QStringLiteral("创建实例"));
        QCOMPARE(create.keyPlaceholder(), QStringLiteral("加密密钥（必填）"));
        QCOMPARE(create.draft().strategy, QStringLiteral("general"));
        QCOMPARE(create.draft().version, QStringLiteral("1.0.0"));

        Instance i = instance(3, "Borvi");
        // An empty strategy must come out as "general" in the draft. The version, in contrast,
        // stays empty when editing: the "1.0.0" above is a default for new instances only.
        i.strategy = QString();
        i.encryptEnabled = true;
        // Set so that the check of the draft's key means something: the field must start empty,
        // which the placeholder explains as "leave unchanged".
        i.secretKey = QStringLiteral("stored-secret");
        i.maintenanceMode = true;
        i.maintenanceMessage = QStringLiteral("升级中");
        InstanceEditorModel edit;
        edit.setInstance(i);
        QCOMPARE(edit.navigationTitle(), QStringLiteral("编辑实例"));
        QCOMPARE(edit.saveTitle(), QStringLiteral("保存修改"));
        QCOMPARE(edit.keyPlaceholder(), QStringLiteral("加密密钥（留空表示不修改）"));
        QCOMPARE(edit.draft().strategy, QStringLiteral("general"));
        QCOMPARE(edit.draft().version, QString());
        QCOMPARE(edit.draft().encryptKey, QString()); // never the stored key
        QCOMPARE(edit.draft().maintenanceMessage, QStringLiteral("升级中"));

        i.strategy = QStringLiteral("lua");
        // Setting an instance again replaces the draft, and a strategy that is present is kept as
        // it is.
        edit.setInstance(i);
        QCOMPARE(edit.draft().strategy, QStringLiteral("lua"));
    }

    void editorSaveRule_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("canSave");
        // clang-format off
        QTest::newRow("blank name") << false << " \t " << "1.0.0" << false << "" << false;
        QTest::newRow("name with blanks") << false << " a " << "1.0.0" << false << "" << true;
        // Only blanks such as spaces and tabs are trimmed; a line break counts as content, as in
        // the list's search.
        QTest::newRow("name of a line break") << false << "\n" << "1.0.0" << false << "" << true;
        QTest::newRow("create, version empty") << false << "a" << "" << false << "" << false;
        QTest::newRow("create, version blanks") << false << "a" << " \t " << false << "" << false;
        QTest::newRow("create, version with blanks") << false << "a" << " 2 " << false << "" << true;
        // A new instance has no stored key to fall back on, so encryption needs one that is not
        // just blanks.
        QTest::newRow("create, key empty") << false << "a" << "1.0.0" << true << "" << false;
        QTest::newRow("create, key blanks") << false << "a" << "1.0.0" << true << "  " << false;
        QTest::newRow("create, key") << false << "a" << "1.0.0" << true << " k" << true;
        // The key is not looked at while encryption is off.
        QTest::newRow("create, no encryption, any key") << false << "a" << "1.0.0" << false << " " << true;
        // When editing, an empty key means that the stored one stays, and the version may be empty
        // as well. Only the name is still required, as the last row shows.
        QTest::newRow("edit, key empty") << true << "a" << "" << true << "" << true;
        QTest::newRow("edit, key blanks") << true << "a" << "" << true << "  " << true;
        QTest::newRow("edit, blank name") << true << " " << "" << true << "k" << false;
        // clang-format on
    }
    void editorSaveRule()
    {
        QFETCH(bool, editing);
        QFETCH(QString, name);
        QFETCH(QString, version);
        QFETCH(bool, encrypt);
        QFETCH(QString, key);
        QFETCH(bool, canSave);
        InstanceEditorModel editor;
        if (editing)
            editor.setInstance(instance(1, "old"));
        // Changes come after setInstance(), which fills the draft anew and would overwrite them.
        editor.edit([&](InstanceDraft &d) {
            d.name = name;
            d.version = version;
            d.encryptEnabled = encrypt;
            d.encryptKey = key;
        });
        QCOMPARE(editor.canSave(), canSave);
    }

    void editorSubmitsAsTypedButNeverAKeyOfBlanks()
    {
        InstanceEditorModel editor;
        editor.setInstance(instance(1, "old"));
        editor.edit([](InstanceDraft &d) {
            d.name = QStringLiteral(" a ");
            d.encryptEnabled = true;
            // Blanks alone count as no key, so encrypt_key must be missing from the fields. The
            // name " a " is not blank and is sent untouched.
            d.encryptKey = QStringLiteral(" \t ");
            d.maintenanceMode = true;
            d.maintenanceMessage = QStringLiteral("x");
        });
        editor.edit([](InstanceDraft &d) { d.maintenanceMode = false; }); // the hidden message stays in the draft
        std::optional<InstanceDraft> sent;
        int submissions = 0;
        // Stands in for the view model: it records the draft it gets and reports success with
        // nullopt, without waiting for anything.
        const auto submit = [&](InstanceDraft d) -> QCoro::Task<std::optional<QString>> {
            sent = d;
            ++submissions;
            co_return std::nullopt;
        };
        editor.setSubmit(submit);
        runTask(editor.saveTask());
        QVERIFY(sent);
        QCOMPARE(sent->name, QStringLiteral(" a "));
        QVERIFY(!sent->fields().contains(QStringLiteral("encrypt_key")));
        // The message is sent although the maintenance switch was turned off again, so a text the
        // form no longer shows is not lost.
        QCOMPARE(sent->fields().value(QStringLiteral("maintenance_message")), QStringLiteral("x"));
        // Saved: a tap that reaches the sheet while it slides away sends nothing more.
        runTask(editor.saveTask());
        QCOMPARE(submissions, 1);

        // A second editor is needed because the first one has saved and will not submit again.
        InstanceEditorModel next;
        next.setInstance(instance(1, "old"));
        next.edit([](InstanceDraft &d) {
            d.encryptEnabled = true;
            d.encryptKey = QStringLiteral(" new key ");
        });
        next.setSubmit(submit);
        runTask(next.saveTask());
        // A key with real characters is passed on with its outer blanks, since they may belong to
        // it.
        QCOMPARE(sent->fields().value(QStringLiteral("encrypt_key")), QStringLiteral(" new key "));
    }

    // The first half has the submission refused, the second lets the same editor succeed, which
    // shows that a refusal leaves it usable.
    void editorShowsARefusalAndKeepsTheForm()
    {
        ToastCenter toast;
        InstanceEditorModel editor;
        ToastCenter::setShared(&toast);
        editor.edit([](InstanceDraft &d) { d.name = QStringLiteral("a"); });
        QSignalSpy finished(&editor, &InstanceEditorModel::finished);
        int calls = 0;
        editor.setSubmit([&](InstanceDraft) -> QCoro::Task<std::optional<QString>> {
            ++calls;
            // Keeps the first submission open while the second save() arrives; if it finished at
            // once, there would be no overlap to test.
            co_await later(50);
            co_return QStringLiteral("实例名称已存在");
        });
        editor.save();
        editor.save(); // one submission at a time
        // save() returns before the submission has ended, so the end is awaited here.
        QTRY_COMPARE(editor.isSaving(), false);
        QCOMPARE(calls, 1);
        QCOMPARE(editor.errorMessage(), QStringLiteral("实例名称已存在"));
        QCOMPARE(editor.draft().name, QStringLiteral("a"));
        // The signal closes the sheet, so a refusal must not send it; the typed name stays for
        // another try.
        QCOMPARE(finished.size(), 0);
        QVERIFY(!toast.isShown());

        // An empty text is a success: toast, then close.
        editor.setSubmit([](InstanceDraft) -> QCoro::Task<std::optional<QString>> { co_return QString(); });
        waitOutWriteWindow();
        runTask(editor.saveTask());
        // The earlier refusal must be gone from the form once a save succeeds.
        QCOMPARE(editor.errorMessage(), QString());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(toast.text(), QStringLiteral("实例已创建"));
        QCOMPARE(toast.style(), ToastStyle::Success);
    }

    // The sheet may be closed while its save is running. The request must still complete and its
    // result reach the toast, although the editor no longer exists.
    void editorClosedDuringASaveStillToasts()
    {
        auto model = loadedModel();
        backend().on("POST /admin/software/edit/7", Reply::redirect("/admin/software/list").after(200));
        ToastCenter toast;
        auto editor = std::make_unique<InstanceEditorModel>();
        ToastCenter::setShared(&toast);
        // No submit function is set here: the editor sends through the list screen's model, which
        // outlives it in this test.
        editor->setScreenModel(model.get());
        editor->setInstance(model->instances().at(0));
        editor->save();
        // The reply is still 200 ms away, so the editor is destroyed in the middle of its save.
        editor.reset();
        QTRY_COMPARE(toast.text(), QStringLiteral("实例已更新"));
        // Closing the editor must neither drop the request nor send it a second time.
        QCOMPARE(backend().sent("POST", "/admin/software/edit/7").size(), 1);
    }
};

QTEST_MAIN(TestInstances)
#include "tst_instances.moc"
