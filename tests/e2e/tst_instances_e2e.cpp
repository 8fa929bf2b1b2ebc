/*
 * Runs the complete application against one development back end and works the instance tab and
 * the announcement screen with real clicks and key presses. The settings and keychain service are
 * shared by the class, while init() builds a new application for each test and signs in through
 * the login form, and cleanup() destroys it and removes the stored cookies. The tests act through
 * tap() and typeInto(), which wait for sheets to stop moving, then check the toast, the model and
 * often the visible text. Models can follow a toast a moment later, so their values are mostly
 * polled.
 */
#include "AnnouncementsViewModel.h"
#include "DevBackend.h"
#include "InstancesViewModel.h"
#include "Pasteboard.h"
#include "QuickFind.h"
#include "RunTask.h"
#include "SessionStore.h"
#include "ToastCenter.h"
#include "VantrelAdminApp.h"
#include "WriteWindow.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {

/// The whole application signed in as the vendor, on its own keychain service and preferences.
class SignedInApp
{
public:
    SignedInApp(const Settings &settings, const QString &defaultsFile) : app(settings, UserDefaults(defaultsFile))
    {
        app.toast()->setHideDelay(600000);
        // Keeps each shown text in order, so a message can still be checked after another has
        // replaced it. Changes that leave no toast shown are skipped.
        QObject::connect(app.toast(), &ToastCenter::itemChanged, app.toast(), [this] {
            if (app.toast()->isShown())
                toasts.append(app.toast()->text());
        });
        window = app.load(engine);
    }

    // Null until the root view exists and has a screen, so callers that poll it during start-up
    // test the pointer first.
    [[nodiscard]] QQuickItem *screen() const
    {
        QQuickItem *root = quickfind::item(window, QStringLiteral("rootView"));
        return root ? root->property("currentScreen").value<QQuickItem *>() : nullptr;
    }
    /// A visible item anywhere in the window, sheets included.
    [[nodiscard]] QQuickItem *find(const QString &name) const { return quickfind::item(window, name, true); }
    // With no toast yet the index is -1, for which value() returns an empty string instead of
    // failing.
    [[nodiscard]] QString lastToast() const { return toasts.value(toasts.size() - 1); }

    // Declared before the engine so that it is destroyed after it.
    VantrelAdminApp app;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    QStringList toasts;
};

/// The one visible item named `name` below `root` whose text property, or that of a child, is `text`.
QQuickItem *withText(QQuickItem *root, const QString &name, const QString &childName, const QString &text)
{
    // Several items share one object name, so the label's exact text picks the right one. The
    // first visible match wins, and null means there is none.
    for (QQuickItem *item : quickfind::all(root, name)) {
        QQuickItem *label = quickfind::item(item, childName);
        if (item->isVisible() && label && label->property("text").toString() == text)
            return item;
    }
    return nullptr;
}

} // namespace

/// The instance tab and the announcement screen, through their real screens, against the real back end.
class TestInstancesE2E : public QObject
{
    Q_OBJECT

    DevBackend m_backend;
    QTemporaryDir m_dir;
    // Filled once in initTestCase(). cleanup() reads the keychain service from here, because the
    // application is already gone by then.
    Settings m_settings;
    std::unique_ptr<SignedInApp> m_run;
    // Filled by the writer set in initTestCase() and not emptied between tests, so only its last
    // entry belongs to the latest copy.
    QStringList m_copied;

    // Valid only between init() and cleanup(), while m_run holds an application.
    SignedInApp &run() { return *m_run; }

    /// Clicks the named visible item once no sheet is sliding; fails the test when it is not there.
    bool tap(const QString &name)
    {
        QQuickItem *item = nullptr;
        // qWaitFor() keeps handling events while it polls, so the interface can go on building the
        // item.
        if (!QTest::qWaitFor([&] { return (item = run().find(name)) != nullptr; }, 10000)) {
            qWarning("no visible item %s", qPrintable(name));
            return false;
        }
        // The item may be found while its sheet still slides; a click aimed then could land beside
        // it.
        if (!settle())
            return false;
        quickfind::click(item);
        return true;
    }

    /// Types ASCII text into a kit field (or a plain field) the way a user does, after emptying it.
    bool typeInto(const QString &field, const QString &text)
    {
        QQuickItem *holder = nullptr;
        if (!QTest::qWaitFor([&] { return (holder = run().find(field)) != nullptr; }, 10000))
            return false;
        // Tries the single-line input, then the multi-line area, and at last takes the named item
        // itself as the input.
        QQuickItem *input = quickfind::item(holder, QStringLiteral("fieldInput"), true);
        if (!input)
            input = quickfind::item(holder, QStringLiteral("fieldArea"), true);
        if (!input)
            input = holder;
        if (!settle())
            return false;
        quickfind::click(input);
        // Key events go to the window, which passes them to the item with active focus. Typing
        // before the focus arrives would lose characters or send them elsewhere.
        if (!QTest::qWaitFor([&] { return input->hasActiveFocus(); }, 5000))
            return false;
        // Selecting everything first lets one Backspace empty the field, whatever its length.
        QMetaObject::invokeMethod(input, "selectAll");
        QTest::keyClick(run().window, Qt::Key_Backspace);
        // toLatin1() gives 0 for characters outside Latin-1, so Chinese text cannot be entered
        // this way.
        for (const QChar c : text)
            QTest::keyClick(run().window, c.toLatin1());
        // Reading the text back turns a lost or altered key press into a failure here instead of a
        // puzzling one later.
        return input->property("text").toString() == text;
    }

    /// The text of a visible item, "" while there is none.
    QString textOf(const QString &name) const
    {
        QQuickItem *item = m_run->find(name);
        return item ? item->property("text").toString() : QString();
    }

    /// Waits until no sheet is sliding in or out.
    bool settle()
    {
        if (QTest::qWaitFor([this] { return quickfind::atRest(m_run->window); }, 20000))
            return true;
        qWarning("a sheet is still sliding");
        return false;
    }

    QQuickItem *instancesView() const { return quickfind::item(m_run->window, QStringLiteral("instancesView")); }
    // Uses the view without a null check, so the instance tab must have been opened first.
    InstancesViewModel *instancesModel() const
    {
        return instancesView()->property("model").value<InstancesViewModel *>();
    }
    // Null when no visible card has this name. The test narrows the list with a search before it
    // looks for a card near the end.
    QQuickItem *cardNamed(const QString &name) const
    {
        return withText(instancesView(), QStringLiteral("instanceCard"), QStringLiteral("instanceName"), name);
    }
    // Compares with the latest toast only and returns at once if that already has this text. Two
    // actions in a row with the same message therefore cannot be told apart by it.
    bool waitForToast(const QString &text)
    {
        return QTest::qWaitFor([&] { return run().lastToast() == text; }, 15000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({QStringLiteral("--no-update")}, &error), qPrintable(error));
        // Read after start(), since the address and certificate come from the running back end.
        m_settings.baseUrl = m_backend.baseUrl();
        m_settings.extraCaFile = m_backend.certFile();
        m_settings.keychainService = QStringLiteral("com.vantrel.test.instances.")
                                     + QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_settings.uaProduct = QStringLiteral("VantrelAdmin/1.0");
        m_settings.appVersion = QStringLiteral("1.8.1");
        // The lambda holds a pointer to this test object, so cleanupTestCase() takes the writer
        // out again before the object is gone.
        Pasteboard::setWriter([this](const QString &text) { m_copied << text; });
    }

    void init()
    {
        // A new preferences file for each test, so nothing saved by the previous one is read.
        m_run = std::make_unique<SignedInApp>(m_settings,
                                              m_dir.filePath(QUuid::createUuid().toString() + QStringLiteral(".ini")));
        QVERIFY(run().window);
        QVERIFY(QTest::qWaitFor(
            [&] { return run().screen() && run().screen()->objectName() == QLatin1String("loginView"); }, 60000));
        // The form fills itself from storage first; typing waits for that.
        QTRY_VERIFY_WITH_TIMEOUT(
            run().screen()->property("model").value<QObject *>()->property("focusedField").toInt() != 0, 20000);
        QVERIFY(typeInto(QStringLiteral("usernameField"), QStringLiteral("vendor")));
        QVERIFY(typeInto(QStringLiteral("passwordField"), QStringLiteral("vendor123")));
        QVERIFY(tap(QStringLiteral("loginButton")));
        QVERIFY(QTest::qWaitFor(
            [&] { return run().screen() && run().screen()->objectName() == QLatin1String("mainShell"); }, 60000));
    }

    void cleanup()
    {
        // The application goes first, so that it cannot store its cookies again after they are
        // removed.
        m_run.reset();
        // The next test uses the same keychain service. Cookies left there could bring its
        // application up signed in, while init() waits for the login view.
        runTask(KeychainStore(m_settings.keychainService).remove(QString::fromLatin1(SessionStore::CookiesKey)));
    }

    void cleanupTestCase() { Pasteboard::setWriter({}); }

    void instancesListedSearchedCreatedEditedAndDeleted()
    {
        QVERIFY(tap(QStringLiteral("tabButton-instances")));
        QTRY_VERIFY_WITH_TIMEOUT(instancesModel() && instancesModel()->hasLoadedOnce(), 15000);
        // Later counts are relative to this one, so the test does not depend on the exact number
        // of sample instances.
        const int before = instancesModel()->instanceCount();
        QVERIFY(before >= 3);
        QTRY_VERIFY(cardNamed(QStringLiteral("云剪辑 Pro")));

        // Search as typed; the clear button brings the whole list back.
        QVERIFY(typeInto(QStringLiteral("searchField"), QStringLiteral("PRO")));
        // The upper-case PRO finds the name spelled with Pro, so the search ignores case.
        QTRY_COMPARE(instancesModel()->filtered()->rowCount(), 1);
        QVERIFY(tap(QStringLiteral("searchClear")));
        QTRY_COMPARE(instancesModel()->filtered()->rowCount(), before);

        // A refused creation keeps the form and shows the back end's message.
        QVERIFY(tap(QStringLiteral("newInstanceButton")));
        QVERIFY(settle());
        QVERIFY(typeInto(QStringLiteral("editorName"), QStringLiteral("Halo")));
        QVERIFY(tap(QStringLiteral("encryptToggleSwitch")));
        // Three characters, below the minimum of 8 named in the expected message.
        QVERIFY(typeInto(QStringLiteral("editorKey"), QStringLiteral("abc")));
        QVERIFY(tap(QStringLiteral("editorSave")));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("errorBannerText")), QStringLiteral("加密密钥须为 8 到 64 位"),
                                  15000);
        QCOMPARE(quickfind::item(run().find(QStringLiteral("editorName")), QStringLiteral("fieldInput"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("Halo"));

        // typeInto() empties the field first, so the key becomes exactly these 12 characters,
        // within the 8 to 64 allowed.
        QVERIFY(typeInto(QStringLiteral("editorKey"), QStringLiteral("halo-key-123")));
        // The refused save was a press of the same button; the wait makes the next press count as
        // a new one.
        waitOutWriteWindow();
        QVERIFY(tap(QStringLiteral("editorSave")));
        QVERIFY(waitForToast(QStringLiteral("实例已创建")));
        QTRY_VERIFY(!run().find(QStringLiteral("editorSave")));
        // instanceCount() covers the whole list, whatever the search shows.
        QCOMPARE(instancesModel()->instanceCount(), before + 1);
        // The new card is last: the search brings it to the top.
        QVERIFY(typeInto(QStringLiteral("searchField"), QStringLiteral("halo")));
        QTRY_COMPARE(instancesModel()->filtered()->rowCount(), 1);
        QTRY_VERIFY(cardNamed(QStringLiteral("Halo")));

        // Edit without a new key, then with one; the key of blanks-only is never sent.
        quickfind::click(quickfind::item(cardNamed(QStringLiteral("Halo")), QStringLiteral("editAction")));
        QVERIFY(settle());
        QVERIFY(typeInto(QStringLiteral("editorVersion"), QStringLiteral("2.0.0")));
        QVERIFY(tap(QStringLiteral("editorSave")));
        QVERIFY(waitForToast(QStringLiteral("实例已更新")));
        QTRY_COMPARE(quickfind::item(cardNamed(QStringLiteral("Halo")), QStringLiteral("versionText"))
                         ->property("text")
                         .toString(),
                     QStringLiteral("v2.0.0"));
        // The next steps need the editor gone, since its sheet covers the cards while it closes.
        QTRY_VERIFY(!run().find(QStringLiteral("editorSave")));
        // Reads the model's list afresh on each call, so it can be polled. If the instance is
        // missing it returns a default one, not an error.
        const auto halo = [this] {
            for (const Instance &i : instancesModel()->instances()) {
                if (i.name == QLatin1String("Halo"))
                    return i;
            }
            return Instance{};
        };
        // The save above sent no new key, and encryption must still be on after it.
        QVERIFY(halo().encryptEnabled);

        // Maintenance on with a message, then off again.
        quickfind::click(quickfind::item(cardNamed(QStringLiteral("Halo")), QStringLiteral("maintenanceAction")));
        QVERIFY(settle());
        // The same button opens both sheets; the title shows which way the switch will go, here on
        // and further down off.
        QCOMPARE(textOf(QStringLiteral("maintenanceTitle")), QStringLiteral("开启维护模式"));
        QVERIFY(typeInto(QStringLiteral("maintenanceMessage"), QStringLiteral("back soon")));
        QVERIFY(tap(QStringLiteral("maintenanceConfirm")));
        QVERIFY(waitForToast(QStringLiteral("已开启维护模式")));
        QTRY_VERIFY(halo().maintenanceMode);
        QCOMPARE(halo().maintenanceMessage, QStringLiteral("back soon"));
        QTRY_COMPARE(quickfind::item(cardNamed(QStringLiteral("Halo")), QStringLiteral("statusPill"))
                         ->property("text")
                         .toString(),
                     QStringLiteral("维护中"));
        QVERIFY(settle());
        quickfind::click(quickfind::item(cardNamed(QStringLiteral("Halo")), QStringLiteral("maintenanceAction")));
        QVERIFY(settle());
        QCOMPARE(textOf(QStringLiteral("maintenanceTitle")), QStringLiteral("关闭维护模式"));
        QVERIFY(tap(QStringLiteral("maintenanceConfirm")));
        QVERIFY(waitForToast(QStringLiteral("已关闭维护模式")));
        QTRY_VERIFY(!halo().maintenanceMode);
        QVERIFY(settle());

        // Quick actions: a long press, then the copy row.
        QQuickItem *card = cardNamed(QStringLiteral("Halo"));
        // Halfway across the card and 30 units below its top edge, turned into window coordinates
        // for the mouse events.
        const QPoint centre = card->mapToScene(QPointF(card->width() / 2, 30)).toPoint();
        QTest::mousePress(run().window, Qt::LeftButton, Qt::NoModifier, centre);
        // Held until the sheet comes up, so a slow run's release is never a tap.
        const bool held = QTest::qWaitFor([this] { return run().find(QStringLiteral("quickCopyNumber")) != nullptr; },
                                          20000);
        // Released before the result is checked, so a failed wait does not leave the button
        // pressed.
        QTest::mouseRelease(run().window, Qt::LeftButton, Qt::NoModifier, centre);
        QVERIFY(held);
        QVERIFY(settle());
        QVERIFY(tap(QStringLiteral("quickCopyNumber")));
        QVERIFY(waitForToast(QStringLiteral("已复制")));
        // If nothing was copied, value() gives an empty string and the comparison fails normally.
        QCOMPARE(m_copied.value(m_copied.size() - 1), halo().instanceID);
        QVERIFY(settle());

        // Delete after its confirmation.
        quickfind::click(quickfind::item(cardNamed(QStringLiteral("Halo")), QStringLiteral("deleteAction")));
        QVERIFY(settle());
        QVERIFY(tap(QStringLiteral("confirmButton")));
        QVERIFY(waitForToast(QStringLiteral("已删除实例 Halo")));
        QTRY_VERIFY(!cardNamed(QStringLiteral("Halo")));
        // Back at the starting count: the test leaves no instance of its own behind.
        QCOMPARE(instancesModel()->instanceCount(), before);
    }

    void lostSignInDuringASaveEndsInTheShellsMessage()
    {
        QVERIFY(tap(QStringLiteral("tabButton-instances")));
        QTRY_VERIFY_WITH_TIMEOUT(instancesModel() && instancesModel()->hasLoadedOnce(), 15000);
        QVERIFY(tap(QStringLiteral("newInstanceButton")));
        QVERIFY(settle());
        QVERIFY(typeInto(QStringLiteral("editorName"), QStringLiteral("Late")));
        // The back end drops the session while the editor is open, so the save is the request that
        // finds out.
        QVERIFY(m_backend.expireSessions(QStringLiteral("vendor")));
        QVERIFY(tap(QStringLiteral("editorSave")));
        // A QPointer turns null when its object is deleted, which lets the test wait for the tab
        // to go.
        QPointer<QQuickItem> view = instancesView();
        QTRY_COMPARE_WITH_TIMEOUT(run().app.session()->phase(), SessionStore::Phase::SignedOut, 15000);
        // Once the tab is gone, nothing of its save can speak any more.
        QTRY_VERIFY_WITH_TIMEOUT(!view, 20000);
        // Checked only after the view is gone, so a late message from the failed save would show
        // up here as the last toast.
        QCOMPARE(run().lastToast(), QStringLiteral("会话已过期，请重新登录"));
    }

    void announcementsPublishedEditedSwitchedAndDeleted()
    {
        // The screen as the dashboard opens it: a whole screen that asks its sheet to close.
        QQmlComponent component(&run().engine);
        // The host counts close requests in a property, because nothing here closes the view in
        // response. The URL only gives the inline text a name and a base.
        component.setData("import Vantrel\nAnnouncementsView { property int closes: 0; onCloseRequested: closes++ }",
                          QUrl(QStringLiteral("file:///AnnouncementsHost.qml")));
        QTRY_VERIFY(!component.isLoading());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // Owned by the test and destroyed when it returns, before cleanup() takes down the engine.
        // setParentItem() below sets the visual parent, not the owner.
        std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY(view);
        view->setParentItem(run().window->contentItem());
        // Nothing anchors the view, so it needs a size; the high z then puts it above the
        // application's own screen.
        view->setSize(run().window->size());
        view->setZ(100);
        auto *model = view->property("model").value<AnnouncementsViewModel *>();
        QTRY_VERIFY_WITH_TIMEOUT(model->hasLoadedOnce(), 15000);
        const int before = int(model->announcements().size());

        QVERIFY(tap(QStringLiteral("announcementsClose")));
        QCOMPARE(view->property("closes").toInt(), 1);

        // Publish for one instance through the editor, the instance picked in its picker.
        QVERIFY(tap(QStringLiteral("publishButton")));
        QVERIFY(settle());
        QVERIFY(typeInto(QStringLiteral("editorTitle"), QStringLiteral("Maintenance window")));
        QVERIFY(typeInto(QStringLiteral("editorContent"), QStringLiteral("<p>Sunday</p>")));
        // Title and content alone are not enough: the button stays disabled until an instance is
        // picked.
        QVERIFY(!run().find(QStringLiteral("editorSubmit"))->isEnabled());
        QVERIFY(tap(QStringLiteral("editorInstance")));
        QVERIFY(settle());
        QVERIFY(tap(QStringLiteral("option0")));
        QVERIFY(settle());
        QTRY_VERIFY(run().find(QStringLiteral("editorSubmit"))->isEnabled());
        QVERIFY(tap(QStringLiteral("editorSubmit")));
        QVERIFY(waitForToast(QStringLiteral("公告已发布")));
        QTRY_COMPARE(int(model->announcements().size()), before + 1);
        // New announcements come first in the list. This is a copy, so later changes to the model
        // do not touch it.
        const Announcement published = model->announcements().first();
        QCOMPARE(published.title, QStringLiteral("Maintenance window"));
        QVERIFY(published.softwareID.has_value());
        QVERIFY(!published.softwareName.isEmpty());
        QVERIFY(settle());

        // One for all instances: a draft without an instance (the model's own rule; the editor asks for one).
        AnnouncementDraft forAll = AnnouncementsViewModel::newDraft();
        forAll.title = QStringLiteral("For everyone");
        forAll.content = QStringLiteral("x");
        // create() yields an empty optional on success.
        QCOMPARE(runTask(model->create(forAll)), std::nullopt);
        QTRY_COMPARE(int(model->announcements().size()), before + 2);
        QCOMPARE(model->announcements().first().softwareID, std::nullopt);

        // Edit the published one: a tap on its row opens the editor with its values.
        QQuickItem *row = withText(view.get(), QStringLiteral("announcementRow"), QStringLiteral("announcementTitle"),
                                   QStringLiteral("Maintenance window"));
        QVERIFY(row);
        const QPoint top = row->mapToScene(QPointF(row->width() / 2, 20)).toPoint();
        QTest::mouseClick(run().window, Qt::LeftButton, Qt::NoModifier, top);
        QTRY_VERIFY(run().find(QStringLiteral("editorSubmit")));
        QVERIFY(settle());
        // The content is read from fieldArea, the multi-line input, where the title uses the
        // single-line one.
        QCOMPARE(quickfind::item(run().find(QStringLiteral("editorContent")), QStringLiteral("fieldArea"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("<p>Sunday</p>"));
        QVERIFY(typeInto(QStringLiteral("editorTitle"), QStringLiteral("Window moved")));
        QVERIFY(tap(QStringLiteral("editorSubmit")));
        QVERIFY(waitForToast(QStringLiteral("公告已保存")));
        // Index 1, because the announcement for everyone was published later and holds index 0.
        // Editing does not move an entry to the front.
        QTRY_COMPARE(model->announcements().value(1).title, QStringLiteral("Window moved"));
        QVERIFY(settle());

        // Switch off and on from the row, then copy the titles.
        row = withText(view.get(), QStringLiteral("announcementRow"), QStringLiteral("announcementTitle"),
                       QStringLiteral("Window moved"));
        quickfind::click(quickfind::item(row, QStringLiteral("toggleButton")));
        QVERIFY(waitForToast(QStringLiteral("公告已停用")));
        // Looked up again, since the list may have rebuilt its rows after the change.
        row = withText(view.get(), QStringLiteral("announcementRow"), QStringLiteral("announcementTitle"),
                       QStringLiteral("Window moved"));
        // The second press must find the announcement off; pressed earlier, it might not switch it
        // on again.
        QTRY_VERIFY(!model->announcements().value(1).isActive);
        waitOutWriteWindow(); // a second press at once would be the same tap
        quickfind::click(quickfind::item(row, QStringLiteral("toggleButton")));
        QVERIFY(waitForToast(QStringLiteral("公告已启用")));
        QVERIFY(tap(QStringLiteral("copyTitlesButton")));
        // Every title is copied: with 3 announcements at the start, the message must say 5.
        QVERIFY(waitForToast(QStringLiteral("已复制 %1 条标题").arg(before + 2)));
        // Titles are in list order, one to a line. The newline after the second needs at least one
        // older announcement behind it.
        QVERIFY(m_copied.last().startsWith(QStringLiteral("For everyone\nWindow moved\n")));

        // Delete after the confirmation.
        row = withText(view.get(), QStringLiteral("announcementRow"), QStringLiteral("announcementTitle"),
                       QStringLiteral("Window moved"));
        quickfind::click(quickfind::item(row, QStringLiteral("deleteButton")));
        QVERIFY(settle());
        QVERIFY(tap(QStringLiteral("confirmButton")));
        QVERIFY(waitForToast(QStringLiteral("已删除公告")));
        // One more than at the start, because the announcement for everyone is not deleted and
        // remains on the back end.
        QTRY_COMPARE(int(model->announcements().size()), before + 1);
    }
};

// Qt Test runs the slots in the order they are declared, with init() and cleanup() around each
// test, so the announcement test comes last.
QTEST_MAIN(TestInstancesE2E)
#include "tst_instances_e2e.moc"
