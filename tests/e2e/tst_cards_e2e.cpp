/*
 * Runs the application once, signed in, and drives its card tab by taps, key presses and swipes,
 * checking what the screens show against the view model. Setup starts the back end, signs in
 * before the window is loaded, switches to the card tab and waits for its first load. The tests
 * then share that one app, window and list, so order matters: each leaves its changes behind, and
 * the card count runs from 360 to 359, 362 and 364. Commands finish asynchronously, so the tests
 * poll for the toast first and then for the reloaded list.
 */
#include "APIClient.h"
#include "AppTab.h"
#include "CardsScreenState.h"
#include "CardsViewModel.h"
#include "DevBackend.h"
#include "DeviceIdentity.h"
#include "Pasteboard.h"
#include "QuickFind.h"
#include "RunTask.h"
#include "SessionStore.h"
#include "ToastCenter.h"
#include "VantrelAdminApp.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

/// The card tab of the real application against the real back end, driven through its screens.
class TestCardsE2E : public QObject
{
    Q_OBJECT

    DevBackend m_backend;
    // Holds the preferences file and deletes it with the test object, so no saved preference
    // carries over to another run.
    QTemporaryDir m_dir;
    Settings m_settings;
    // Declared before the engine, so that even without the explicit teardown the engine is
    // destroyed first and its QML objects do not outlive the app.
    std::unique_ptr<VantrelAdminApp> m_app;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    // Toasts in the order shown, not cleared between tests. Checks therefore look at the last
    // entry rather than at the size of the list.
    QStringList m_toasts;
    QStringList m_pasted;

    // Starts from the window and not from the card view, because sheets are shown in the window's
    // overlay, outside the view's own item tree.
    QQuickItem *find(const QString &name) const { return quickfind::item(m_window, name, true); }
    QQuickItem *cardsView() const { return quickfind::item(m_window, QStringLiteral("cardsView")); }
    // Looked up again on every call instead of being cached. The card view is dereferenced
    // unchecked, so this and the other accessors built on it need the tab to exist, which setup
    // waits for.
    CardsViewModel *model() const { return cardsView()->property("model").value<CardsViewModel *>(); }
    CardsScreenState *screen() const { return cardsView()->property("screen").value<CardsScreenState *>(); }
    QString subtitle() const
    {
        return quickfind::item(cardsView(), QStringLiteral("scaffoldSubtitle"))->property("text").toString();
    }
    // With no toast yet the index is -1, for which value() gives an empty string where at() would
    // assert.
    QString lastToast() const { return m_toasts.value(m_toasts.size() - 1); }

    /// Types ASCII text into a field, one key at a time, after a tap has focused it.
    void typeInto(QQuickItem *field, const QString &text)
    {
        QVERIFY(field);
        quickfind::click(field);
        QTRY_VERIFY(field->hasActiveFocus() || field->property("activeFocus").toBool());
        // Text already in the field stays, so a caller that needs an exact value must empty the
        // field first. Characters outside Latin-1 would turn into a null character here.
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }

    /// Waits for a sheet (a Popup in the overlay) to be fully open.
    bool sheetOpen(const QString &name)
    {
        // A Popup is a QObject but not an item, hence findChild. The lookup sits inside the polled
        // condition because the sheet may not have been created yet, and "opened" turns true only
        // when the opening transition has ended, so taps do not aim at a moving button.
        return QTest::qWaitFor(
            [&] {
                QObject *sheet = cardsView()->findChild<QObject *>(name);
                return sheet && sheet->property("opened").toBool();
            },
            20000);
    }

    // Only taps the button; the command itself is still running on return, so callers wait for its
    // toast. Calling it with the sheet already open is fine, since the wait then ends at once.
    void confirm()
    {
        QVERIFY(sheetOpen(QStringLiteral("commandConfirm")));
        quickfind::click(find(QStringLiteral("confirmButton")));
    }

    /// Holds until the hold has been taken; the release then comes at once, with the events' own time stamps
    /// saying the hold was short, as a lagging event loop delivers it.
    bool longPress(QQuickItem *item)
    {
        // The press point is taken from the row's position, so a list or sheet still moving could
        // put the hold on something else.
        if (!QTest::qWaitFor([this] { return quickfind::atRest(m_window); }, 20000))
            return false;
        // The hold counts as taken once the screen state names a target card, which is the state
        // behind the quick actions sheet.
        return quickfind::longPress(
            item, QPointF(item->width() / 2, item->height() / 2),
            [this] { return screen()->actionTargetCard().has_value(); }, 3000);
    }

    /// Swipes the scroll view that holds the item up, a finger's drag at a time, until the whole item shows
    /// inside it; false when it never does.
    bool scrollIntoView(QQuickItem *item)
    {
        // A failed lookup can be passed straight in: it comes back as false and the caller's check
        // reports it.
        if (!item)
            return false;
        QQuickItem *scroller = item->parentItem();
        // Matched by class name because QQuickFlickable is not in Qt's public headers. Views
        // derived from it, such as ListView, match too.
        while (scroller && !scroller->inherits("QQuickFlickable"))
            scroller = scroller->parentItem();
        if (!scroller)
            return false;
        // Both rectangles are mapped to the scene so they can be compared. The whole item must
        // fit, so one taller than its scroll view never counts as shown.
        const auto shown = [&] {
            const QRectF view = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
            return view.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
        };
        // Each swipe runs from 120 below the centre to 120 above it, moving the content by at most
        // 240, so six cover about 1440. Checking before each swipe leaves an item that already
        // shows where it is.
        for (int swipe = 0; swipe < 6 && !shown(); ++swipe) {
            const QPointF centre = scroller->mapToScene(QPointF(scroller->width() / 2, scroller->height() / 2));
            // Slowly, so that it does not fling on: each move a short one.
            quickfind::drag(m_window, centre + QPointF(0, 120), centre - QPointF(0, 120), 24);
            // Positions are only worth comparing, and the next drag only starts cleanly, once the
            // content has stopped.
            if (!QTest::qWaitFor([this] { return quickfind::atRest(m_window); }, 5000))
                return false;
        }
        // Measured once more, because the loop may have ended on its swipe count and not on the
        // item showing.
        return shown();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        QVERIFY(m_backend.setUpdateMode(QStringLiteral("none")));
        // Copied text goes to the test's own list. The writer captures this object, so teardown
        // must unset it.
        Pasteboard::setWriter([this](const QString &text) { m_pasted.append(text); });

        m_settings.baseUrl = m_backend.baseUrl();
        m_settings.extraCaFile = m_backend.certFile();
        // The random suffix gives the run its own keychain service, so it neither finds a session
        // left by another run nor overwrites one.
        m_settings.keychainService = QStringLiteral("com.vantrel.test.cards.")
                                     + QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_settings.uaProduct = QStringLiteral("VantrelAdmin/1.0");
        m_settings.appVersion = QStringLiteral("1.8.1");
        m_app = std::make_unique<VantrelAdminApp>(m_settings, UserDefaults(m_dir.filePath(QStringLiteral("d.ini"))));
        m_app->toast()->setHideDelay(600000);
        // The signal is filtered by isShown(), so a change that leaves no toast on screen adds no
        // entry.
        connect(m_app->toast(), &ToastCenter::itemChanged, this, [this] {
            if (m_app->toast()->isShown())
                m_toasts.append(m_app->toast()->text());
        });
        // Signing in before the window is loaded lets the app come up in the main shell, with no
        // sign-in form to fill. An empty result means success; otherwise it carries the message to
        // print.
        const std::optional<QString> failure = runTask(
            m_app->session()->signIn(QStringLiteral("vendor"), QStringLiteral("vendor123")));
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_window = m_app->load(*m_engine);
        QVERIFY(m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY_WITH_TIMEOUT(quickfind::item(m_window, QStringLiteral("mainShell")), 20000);
        QObject *shell =
            quickfind::item(m_window, QStringLiteral("mainShell"))->property("controller").value<QObject *>();
        QVERIFY(shell);
        // Called by name through the meta-object system, so the argument type must match the
        // method's declared parameter. The card view is looked for only afterwards, and a call
        // that did not get through shows up as that wait timing out.
        QMetaObject::invokeMethod(shell, "goToTab", Q_ARG(AppTab::Value, AppTab::Cards));
        QTRY_VERIFY_WITH_TIMEOUT(cardsView(), 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(model()->hasLoadedOnce(), qPrintable(model()->errorMessage()), 20000);
        screen()->setHandOffDelay(380);
    }

    void cleanupTestCase()
    {
        // The engine goes first, while the app objects its QML refers to are still alive. The
        // keychain items are removed under the same service name that the sign-in used.
        m_engine.reset();
        const KeychainStore keychain(m_settings.keychainService);
        for (const char *item : {SessionStore::CookiesKey, SessionStore::AccountKey})
            runTask(keychain.remove(QString::fromLatin1(item)));
        m_app.reset();
        Pasteboard::setWriter({});
    }

    // The list, its counts, the chips and the search.
    void listFiltersAndSearches()
    {
        // The back end's starting list. Later tests count on from this number, so a change to it
        // shifts their expected totals as well.
        QCOMPARE(model()->cardCount(), 360);
        QCOMPARE(model()->counts().all, 360);
        QVERIFY(subtitle().startsWith(QStringLiteral("共 360 张 · 未使用 ")));
        QVERIFY(find(QStringLiteral("cardList")));
        QTRY_VERIFY(find(QStringLiteral("cardRow0"))); // the rows come with the next polish

        quickfind::click(find(QStringLiteral("chip2"))); // 已使用
        QCOMPARE(model()->status(), CardStatus::Used);
        QCOMPARE(model()->filteredCount(), int(model()->counts().used));
        // Back to the unfiltered list, so that row 7 below is picked from all the cards and the
        // search is not narrowed by status.
        quickfind::click(find(QStringLiteral("chip0")));

        const QString key = model()->filteredCard(7).key;
        // Typed in lower case on purpose: the single hit shows that the search ignores case, while
        // the row must still show the key as stored.
        typeInto(find(QStringLiteral("searchField")), key.toLower());
        QTRY_COMPARE(model()->filteredCount(), 1);
        QCOMPARE(
            quickfind::item(find(QStringLiteral("cardRow0")), QStringLiteral("cardKey"))->property("text").toString(),
            key);
        // The field still holds the key from the search above, so the filter text is now that key
        // with zzzz added, which matches nothing.
        typeInto(find(QStringLiteral("searchField")), QStringLiteral("zzzz"));
        QTRY_VERIFY(find(QStringLiteral("cardsEmpty")));
        QCOMPARE(quickfind::item(find(QStringLiteral("cardsEmpty")), QStringLiteral("emptyTitle"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("没有匹配的卡密"));
        // The model is shared with the tests that follow, which expect the full list again.
        model()->setSearchText(QString());
    }

    // Select mode: two cards, then a batch command with its confirmation; the list reloads and select mode ends.
    void batchCommandFromTheBar()
    {
        quickfind::click(find(QStringLiteral("selectModeButton")));
        QVERIFY(model()->isSelecting());
        QTRY_VERIFY(find(QStringLiteral("batchBar")));
        // It slides in as it fades in; a tap lands where it settles.
        QTRY_COMPARE(find(QStringLiteral("batchBar"))->opacity(), 1.0);
        QCOMPARE(subtitle(), QStringLiteral("已选 0 / 360 张"));
        QVERIFY(!find(QStringLiteral("batchAction1"))->isEnabled());
        quickfind::click(find(QStringLiteral("cardRow0")));
        quickfind::click(find(QStringLiteral("cardRow1")));
        QCOMPARE(model()->selectionCount(), 2);
        QCOMPARE(subtitle(), QStringLiteral("已选 2 / 360 张"));
        // Read before the command runs, since the reload may put other cards in rows 0 and 1. The
        // loop below then matches by key, not by row.
        const QStringList keys{model()->filteredCard(0).key, model()->filteredCard(1).key};

        quickfind::click(find(QStringLiteral("batchAction1"))); // 停用卡密
        QVERIFY(sheetOpen(QStringLiteral("commandConfirm")));
        QCOMPARE(find(QStringLiteral("confirmMessage"))->property("text").toString(),
                 QStringLiteral("将对 2 张卡密执行「停用卡密」。"));
        confirm();
        QTRY_VERIFY_WITH_TIMEOUT(lastToast().startsWith(QStringLiteral("停用卡密成功，影响 ")), 10000);
        QTRY_VERIFY(!model()->isSelecting());
        QCOMPARE(model()->selectionCount(), 0);
        const CardStore &cards = model()->cards();
        for (qsizetype i = 0; i < cards.size(); ++i) {
            if (keys.contains(cards.text(i, CardStore::Key)))
                QCOMPARE(cards.text(i, CardStore::Status), QStringLiteral("banned"));
        }
    }

    // Quick actions by a long press, then the detail sheet with a command of its own.
    void quickActionsAndDetail()
    {
        QQuickItem *row = find(QStringLiteral("cardRow2"));
        QVERIFY(row);
        // A copy, so its key stays usable after the command has reloaded the list.
        const Card card = model()->filteredCard(2);
        QVERIFY(longPress(row));
        QVERIFY(sheetOpen(QStringLiteral("quickActionsSheet")));
        // The hold was not also a tap: only its own sheet is up.
        QVERIFY(!screen()->detailCardValue());
        QCOMPARE(find(QStringLiteral("quickKey"))->property("text").toString(), card.key);
        quickfind::click(find(QStringLiteral("quickRemarks")));
        QVERIFY(sheetOpen(QStringLiteral("commandConfirm")));
        // The named field is a wrapper; focus and text belong to the input inside it.
        QQuickItem *input = quickfind::item(find(QStringLiteral("confirmInput")), QStringLiteral("fieldInput"));
        typeInto(input, QStringLiteral("e2e-note"));
        QCOMPARE(screen()->commandValue(), QStringLiteral("e2e-note"));
        confirm();
        QTRY_VERIFY_WITH_TIMEOUT(lastToast() == QStringLiteral("批量设置备注成功，影响 1 张"), 10000);
        // The lambda runs afresh on each poll, because the toast can arrive before the reloaded
        // list does. A card not found counts as not yet updated.
        QTRY_VERIFY([&] {
            const CardStore &cards = model()->cards();
            for (qsizetype i = 0; i < cards.size(); ++i) {
                if (cards.text(i, CardStore::Key) == card.key)
                    return cards.text(i, CardStore::Remarks) == QStringLiteral("e2e-note");
            }
            return false;
        }());

        // The confirmation is still on its way out after the toast. Waiting until it is hidden
        // keeps it from taking the tap meant for the row.
        QTRY_VERIFY(!cardsView()->findChild<QObject *>(QStringLiteral("commandConfirm"))->property("visible").toBool());
        const QString key = model()->filteredCard(0).key;
        quickfind::click(find(QStringLiteral("cardRow0")));
        QVERIFY(sheetOpen(QStringLiteral("detailSheet")));
        QCOMPARE(quickfind::item(find(QStringLiteral("detailRow-卡密")), QStringLiteral("kvValue"))
                     ->property("text")
                     .toString(),
                 key);
        // 删除这张卡密, below the fold of the sheet: swiped up into view, then tapped.
        QQuickItem *remove = find(QStringLiteral("detailAction5"));
        QVERIFY(scrollIntoView(remove));
        quickfind::click(remove);
        QVERIFY(sheetOpen(QStringLiteral("commandConfirm")));
        QCOMPARE(find(QStringLiteral("confirmMessage"))->property("text").toString(),
                 QStringLiteral("删除后不可恢复，将影响 1 张卡密。"));
        confirm();
        QTRY_VERIFY_WITH_TIMEOUT(lastToast() == QStringLiteral("删除卡密成功，影响 1 张"), 10000);
        // One card fewer than the 360 at the start; the batch and remark commands changed cards
        // without removing them.
        QTRY_COMPARE(model()->cardCount(), 359);
        QTRY_VERIFY(subtitle().startsWith(QStringLiteral("共 359 张")));
    }

    // A batch from the generation sheet shows its keys; the list grows by them.
    void generateFromTheSheet()
    {
        // The previous test ended by confirming a deletion, and that sheet may still be closing
        // over the add button.
        QTRY_VERIFY(!cardsView()->findChild<QObject *>(QStringLiteral("commandConfirm"))->property("visible").toBool());
        quickfind::click(find(QStringLiteral("addButton")));
        QVERIFY(sheetOpen(QStringLiteral("actionsPanel")));
        quickfind::click(find(QStringLiteral("panelGenerate")));
        QVERIFY(sheetOpen(QStringLiteral("generateSheet")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("instanceField")), 10000);
        QQuickItem *amount = quickfind::item(find(QStringLiteral("amountField")), QStringLiteral("fieldInput"));
        // Emptied first because typing adds to what is there: a prefilled 1, for example, would
        // become 13 or 31 instead of 3.
        amount->setProperty("text", QString());
        typeInto(amount, QStringLiteral("3"));
        // A tap on a button that is not yet interactive would be lost, and the wait for the result
        // would then time out.
        QTRY_VERIFY(find(QStringLiteral("generateButton"))->property("interactive").toBool());
        quickfind::click(find(QStringLiteral("generateButton")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("generatedCard")), 10000);
        QCOMPARE(find(QStringLiteral("generatedCount"))->property("text").toString(), QStringLiteral("本次生成 3 张"));
        QCOMPARE(lastToast(), QStringLiteral("生成 3 张卡密"));
        // 359 left after the deletion plus the 3 generated here.
        QTRY_COMPARE(model()->cardCount(), 362);
        quickfind::click(find(QStringLiteral("sheetCloseText")));
        // Hidden, not just closing, so the next test can tap the add button underneath.
        QTRY_VERIFY(!cardsView()->findChild<QObject *>(QStringLiteral("generateSheet"))->property("visible").toBool());
    }

    // An import is checked, then imported; the sheet closes itself.
    void importFromTheSheet()
    {
        quickfind::click(find(QStringLiteral("addButton")));
        QVERIFY(sheetOpen(QStringLiteral("actionsPanel")));
        quickfind::click(find(QStringLiteral("panelImport")));
        QVERIFY(sheetOpen(QStringLiteral("importSheet")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("instanceField")), 10000);
        // Typing needs the inner text area; where the field has none of that name, the named item
        // takes the keys itself.
        QQuickItem *keys = quickfind::item(find(QStringLiteral("keysField")), QStringLiteral("fieldArea"));
        if (!keys)
            keys = find(QStringLiteral("keysField"));
        // The space separates two keys, which is why the check below must report 2.
        typeInto(keys, QStringLiteral("E2E-IMPORT-1 E2E-IMPORT-2"));
        QTRY_VERIFY(find(QStringLiteral("checkButton"))->property("interactive").toBool());
        quickfind::click(find(QStringLiteral("checkButton")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("verdictBox")), 10000);
        QCOMPARE(find(QStringLiteral("verdictText"))->property("text").toString(), QStringLiteral("待导入 2 条卡密"));
        quickfind::click(find(QStringLiteral("importButton")));
        QTRY_VERIFY_WITH_TIMEOUT(lastToast() == QStringLiteral("已导入卡密"), 10000);
        // Nothing taps a close button here: the screen's own flag must drop once the import has
        // succeeded.
        QTRY_VERIFY(!screen()->showImport());
        // 362 after the generation plus the 2 imported keys.
        QTRY_COMPARE(model()->cardCount(), 364);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestCardsE2E)
#include "tst_cards_e2e.moc"
