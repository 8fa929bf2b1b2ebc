/*
 * Drives the announcement list and its editor on a real window with mouse and key events, against
 * a back end whose state is a JSON array in the test object. The routes set in init() read and
 * change that array at each request, so a write made on the screen shows up in the next load, and
 * a test changes the answers by assigning the fields before the request goes out. Rows are found
 * by their title among those the list view has built. Most steps wait with QTRY checks and then
 * settle() before the next tap, and that order has to be kept when steps are added.
 */
#include "AnnouncementsViewModel.h"
#include "tst_instances_fixture.h"

#include <QElapsedTimer>

namespace {

const QByteArray ListPath = "/admin/api/announcements";
const QByteArray CreatePath = "/admin/api/announcements/create";

// Each row belongs to software 1, which is the single instance the instances route in init()
// offers.
QJsonObject announcementJson(qint64 id, const QString &title, bool active = true)
{
    return {{"id", id},
            {"title", title},
            {"content", "<p>正文</p>"},
            {"is_active", active},
            {"software_id", 1},
            {"software_name", "云剪辑 Pro"}};
}

QByteArray updatePath(qint64 id) { return "/admin/api/announcements/update/" + QByteArray::number(id); }
QByteArray deletePath(qint64 id) { return "/admin/api/announcements/delete/" + QByteArray::number(id); }

} // namespace

/// The announcement list and its editor on their real QML: the content states, the sheets' ways to close,
/// the hand-offs, the body's placeholder, the list's place across writes and one write per tap.
class TestAnnouncementsScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    // The list route serialises this at each request and the write routes edit it in place. A test
    // that needs other rows assigns it before showLoaded() or before a refresh.
    QJsonArray list;
    // Anything other than 200 makes the list route answer with the error body instead of the rows.
    int listStatus = 200;
    // Read while a list request is being answered. While it is true the reply is held, so a test
    // can look at the loading state before it calls releaseAfter().
    bool holdList = false;

    // Looked up on each call and not stored, because init() builds a new fixture and window for
    // each test.
    QQuickItem *view() const { return quickfind::item(f->window.get(), QStringLiteral("announcementsView")); }
    AnnouncementsViewModel *model() const { return view()->property("model").value<AnnouncementsViewModel *>(); }
    QQuickItem *scroll() const { return quickfind::item(f->window.get(), QStringLiteral("announcementScroll")); }

    /// The rows the list built (rows kept for reuse do not count).
    QList<QQuickItem *> rows() const
    {
        QList<QQuickItem *> out;
        QQuickItem *lv = quickfind::item(f->window.get(), QStringLiteral("announcementList"));
        // itemAtIndex gives null for an index without a built delegate. The result is therefore in
        // model order but can hold fewer rows than the model.
        for (int i = 0; i < model()->rows()->rowCount(); ++i) {
            QQuickItem *r = nullptr;
            QMetaObject::invokeMethod(lv, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, r), Q_ARG(int, i));
            if (r && r->isVisible())
                out.append(r);
        }
        return out;
    }
    // Null means that no built row has this title, which is also the case for a row scrolled far
    // out of view. With equal titles the first in model order is returned.
    QQuickItem *row(const QString &title) const
    {
        for (QQuickItem *r : rows()) {
            if (quickfind::item(r, QStringLiteral("announcementTitle"))->property("text").toString() == title)
                return r;
        }
        return nullptr;
    }
    // The row must be built at the time of the call, so scroll to it or wait for it first.
    QQuickItem *inRow(const QString &title, const QString &child) const { return quickfind::item(row(title), child); }

    void showScreen() { QVERIFY(f->show("AnnouncementsView { anchors.fill: parent }")); }
    void showLoaded()
    {
        // The load runs asynchronously, so the model is polled before the layout is given time to
        // settle. Without the first wait, settle() could return on a list that is still empty.
        showScreen();
        QTRY_VERIFY(model()->hasLoadedOnce());
        QVERIFY(f->settle());
    }

    /// The title of the row whose top is the first at or below the top of the scrolled area.
    QString firstVisibleTitle() const
    {
        const qreal top = scroll()->mapToScene(QPointF(0, 0)).y();
        QString best;
        qreal bestY = 1e9;
        for (QQuickItem *r : rows()) {
            const qreal y = r->mapToScene(QPointF(0, 0)).y();
            // The test is on the row's bottom edge, so a partly covered row counts. With the
            // area's top at 100, a row at 60 with height 80 ends at 140 and is chosen before the
            // next one at 140.
            if (r->isVisible() && y + r->height() > top && y < bestY) {
                bestY = y;
                best = quickfind::item(r, QStringLiteral("announcementTitle"))->property("text").toString();
            }
        }
        return best;
    }

    void longPressRow(const QString &title)
    {
        QQuickItem *r = row(title);
        QVERIFY(r);
        QVERIFY(quickfind::longPress(r, QPointF(r->width() / 2, 20),
                                     [this] { return f->find(QStringLiteral("quickEdit")) != nullptr; }));
        QVERIFY(f->settle());
    }
    void tapRow(const QString &title)
    {
        QQuickItem *r = row(title);
        QVERIFY(r);
        // On the part of the row that shows, away from its two buttons.
        const qreal top = qMax(r->mapToScene(QPointF(0, 0)).y(), scroll()->mapToScene(QPointF(0, 0)).y());
        // A partly covered row has its top above the scroll area, so the larger of the two tops is
        // used. With the row at 60 and the area at 100 the tap lands at 112, on the shown part.
        quickfind::clickAt(f->window.get(), QPointF(r->mapToScene(QPointF(r->width() * 0.6, 0)).x(), top + 12));
    }

    // Taps twice at one spot, with a condition that must come true in between, so the second tap
    // arrives after the first has had a known effect. The point is worked out once: the second
    // click goes to the same place even if the target has moved or closed by then.
    void doubleTap(QQuickItem *target, const std::function<bool()> &between)
    {
        const QPoint at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(f->window.get(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY(between());
        QTest::mouseClick(f->window.get(), Qt::LeftButton, Qt::NoModifier, at);
    }

    /// Fills a new announcement's form as a person does: title and body typed, the instance picked.
    void fillNew(const QString &title)
    {
        QTRY_VERIFY(f->find("editorTitle"));
        QVERIFY(f->type(QStringLiteral("editorTitle"), title));
        QVERIFY(f->type(QStringLiteral("editorContent"), QStringLiteral("<p>周日</p>")));
        QVERIFY(f->tap("editorInstance"));
        QVERIFY(f->tap("option0"));
        // Polled, since the button is enabled only some time after title, body and instance are
        // all filled in.
        QTRY_VERIFY(f->find("editorSubmit")->isEnabled());
        QVERIFY(f->settle());
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        QVERIFY2(f->ready(), qPrintable(f->server->errorText()));
        // Several tests rely on these ids and states: 12 is active, so its switch disables it, and
        // 7 is inactive and is the one saved and deleted in doubleTapsSendOneWrite().
        list = QJsonArray{announcementJson(12, QStringLiteral("春节期间服务安排")),
                          announcementJson(7, QStringLiteral("新版本 2.5 已发布"), false)};
        listStatus = 200;
        holdList = false;
        f->routes.insert("GET " + ListPath, [this](const RecordedRequest &) {
            Reply r = listStatus == 200 ? Reply::json(QJsonDocument(list).toJson())
                                        : Reply::json(R"({"msg": "公告服务不可用"})", listStatus);
            return holdList ? r.untilReleased() : r;
        });
        f->json("GET /admin/card/instances", R"({"items": [{"id": 1, "name": "云剪辑 Pro"}]})");
        f->routes.insert("POST " + CreatePath, [this](const RecordedRequest &r) {
            QJsonObject o = QJsonDocument::fromJson(r.body).object();
            // Ids from 500 up stay clear of the 1 to 40 that have write routes. With the two
            // starting rows the first new announcement gets 502 and the next 503.
            o["id"] = 500 + list.size();
            list.prepend(o);
            return Reply::json(R"({"success": true})");
        });
        // Routes are keyed by the full path, so each id needs its own pair. 40 covers the longest
        // list used, the one in listKeepsItsPlace().
        for (qint64 id = 1; id <= 40; ++id) {
            f->routes.insert("POST " + updatePath(id), [this, id](const RecordedRequest &r) {
                const QJsonObject body = QJsonDocument::fromJson(r.body).object();
                // Iterating the array yields references to its elements, while toObject() gives a
                // copy. The merged object has to be assigned back to v or the change would be
                // lost.
                for (auto &&v : list) {
                    QJsonObject o = v.toObject();
                    if (o["id"].toInteger() == id) {
                        for (auto it = body.begin(); it != body.end(); ++it)
                            o[it.key()] = it.value();
                        v = o;
                    }
                }
                return Reply::json(R"({"success": true})");
            });
            f->routes.insert("POST " + deletePath(id), [this, id](const RecordedRequest &) {
                for (qsizetype i = 0; i < list.size(); ++i) {
                    // Stepping back after the removal makes the loop look at the element that has
                    // just moved into this index.
                    if (list.at(i)["id"].toInteger() == id)
                        list.removeAt(i--);
                }
                return Reply::json(R"({"success": true})");
            });
        }
    }

    void cleanup() { f.reset(); }

    // The body's prompt names tags: it shows them as they are, never as line breaks and bold.
    void bodyPlaceholderShowsItsTags()
    {
        showLoaded();
        QVERIFY(f->tap("publishButton"));
        QTRY_VERIFY(f->find("editorContent"));
        QVERIFY(f->settle());
        const QString prompt = QStringLiteral("公告内容，可使用 <p>、<br>、<strong> 等标签排版");
        QList<QQuickItem *> shown;
        // Goes down the visual tree and leaves out hidden branches, so the count of 1 below is
        // about prompts that can be seen. The class is tested by name, which needs no private Qt
        // Quick header.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            if (item->inherits("QQuickText") && item->property("text").toString() == prompt)
                shown.append(item);
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(f->find("editorContent"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first()->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(shown.first()->property("lineCount").toInt(), 2); // wrapped at the field's width, no <br> break
        QVERIFY(shown.first()->width() <= f->find("editorContent")->width());

        // Typing hides it; emptying the field brings it back.
        QVERIFY(f->type(QStringLiteral("editorContent"), QStringLiteral("<b>x")));
        QVERIFY(!shown.first()->isVisible());
        QCOMPARE(f->fieldText("editorContent"), QStringLiteral("<b>x"));
        // One key press for each of the four characters of "<b>x".
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(f->window.get(), Qt::Key_Backspace);
        QCOMPARE(f->fieldText("editorContent"), QString());
        QVERIFY(shown.first()->isVisible());
    }

    // The editor closes by "取消" or a swipe down; a tap above it keeps it and what was typed.
    void editorClosesOnlyByCancelOrSwipe()
    {
        showLoaded();
        QVERIFY(f->tap("publishButton"));
        QTRY_VERIFY(f->find("editorTitle"));
        QVERIFY(f->type(QStringLiteral("editorTitle"), QStringLiteral("维护 window")));
        QVERIFY(f->type(QStringLiteral("editorContent"), QStringLiteral("第一行")));
        // Return must add a line break in the body field and keep the focus there, because the
        // next keys are sent to the window and not to a named field.
        QTest::keyClick(f->window.get(), Qt::Key_Return);
        quickfind::keys(f->window.get(), QStringLiteral("第二行"));
        f->tapAbove();
        QVERIFY(f->settle());
        QCOMPARE(f->fieldText("editorTitle"), QStringLiteral("维护 window"));
        QCOMPARE(f->fieldText("editorContent"), QStringLiteral("第一行\n第二行"));

        f->swipeSheetDown(QStringLiteral("formBar"));
        QTRY_VERIFY(!f->find("editorTitle"));
        QVERIFY(f->settle());
        // Opened again to show that the swipe dropped what was typed: the new form starts empty.
        QVERIFY(f->tap("publishButton"));
        QTRY_VERIFY(f->find("editorTitle"));
        QCOMPARE(f->fieldText("editorTitle"), QString());
        QVERIFY(f->tap("formLeading"));
        QTRY_VERIFY(!f->find("editorTitle"));
        QCOMPARE(f->count("POST", CreatePath), 0);
        QVERIFY(f->toasts.isEmpty());
    }

    void contentStates()
    {
        // Held for the whole test, so each load stops in its loading state until it is released.
        // The last argument of releaseAfter() goes up by one with each list request: first load,
        // retry, and two refreshes.
        holdList = true;
        listStatus = 500;
        showScreen();
        QTRY_COMPARE(f->textOf("loadingText"), QStringLiteral("读取公告列表"));
        QVERIFY(f->find("publishButton")); // the action row shows in every state
        QVERIFY(f->releaseAfter("GET", ListPath, 1));
        QTRY_COMPARE(f->textOf("errorMessage"), QStringLiteral("公告服务不可用"));
        QVERIFY(f->toasts.isEmpty());

        listStatus = 200;
        list = {};
        QVERIFY(f->tap("retryButton"));
        QTRY_VERIFY(f->find("loadingText"));
        QVERIFY(f->releaseAfter("GET", ListPath, 2));
        QTRY_COMPARE(f->textOf("emptyTitle"), QStringLiteral("还没有公告"));
        QVERIFY(!f->find("errorMessage"));
        QCOMPARE(f->textOf("scaffoldSubtitle"), QStringLiteral("0 条公告 · 0 条启用中"));
        QVERIFY(f->tap("emptyAction"));
        QTRY_VERIFY(f->find("editorTitle"));
        QCOMPARE(f->textOf("formTitle"), QStringLiteral("发布公告"));
        QVERIFY(f->tap("formLeading"));
        QTRY_VERIFY(!f->find("editorTitle"));
        QVERIFY(f->settle());

        list = {announcementJson(12, QStringLiteral("春节期间服务安排"))};
        QVERIFY(f->tap("scaffoldRefresh"));
        // The refresh must have begun before its reply is released, or the checks after it could
        // pass on the old state.
        QTRY_VERIFY(model()->isLoading());
        QVERIFY(f->releaseAfter("GET", ListPath, 3));
        QTRY_VERIFY(row(QStringLiteral("春节期间服务安排")));

        // A failed refresh after that: rows stay, no error view, one error toast.
        listStatus = 500;
        QVERIFY(f->tap("scaffoldRefresh"));
        QTRY_VERIFY(model()->isLoading());
        QVERIFY(!f->find("loadingText"));
        QVERIFY(f->releaseAfter("GET", ListPath, 4));
        QTRY_VERIFY(!model()->isLoading());
        QVERIFY(row(QStringLiteral("春节期间服务安排")));
        QVERIFY(!f->find("errorMessage"));
        // The toast is recorded as a number and its text. The 2 comes with this failure, while the
        // successes in the other tests come with 1.
        QCOMPARE(f->toasts, QStringList{QStringLiteral("2:公告服务不可用")});
        QCOMPARE(ScreenFixture::visibleTexts(view(), QStringLiteral("公告服务不可用")), 0);
    }

    // The quick actions close by their close button, a swipe or a tap above, sending nothing.
    void quickActionsCloseWithoutActing()
    {
        showLoaded();
        const QString title = QStringLiteral("春节期间服务安排");
        longPressRow(title);
        QCOMPARE(f->textOf("quickTitle"), title);
        f->tapAbove();
        QTRY_VERIFY(!f->find("quickEdit"));
        QVERIFY(f->settle());
        longPressRow(title);
        QVERIFY(f->tap("sheetClose"));
        QTRY_VERIFY(!f->find("quickEdit"));
        QVERIFY(f->settle());
        longPressRow(title);
        f->swipeSheetDown(QStringLiteral("quickEdit"));
        QTRY_VERIFY(!f->find("quickEdit"));
        QVERIFY(f->settle());
        // Checked after all three ways of closing, so that none of them counted as a tap on the
        // edit action.
        QVERIFY(!f->find("editorTitle"));
        QCOMPARE(f->writes(ListPath), 0);
    }

    // Edit and delete open their sheet 0.38 s after the quick actions closed; enable/disable acts at once.
    void quickActionsHandOff_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("opened");
        // clang-format off
        QTest::newRow("edit") << "quickEdit" << "editorTitle";
        QTest::newRow("delete") << "quickDelete" << "confirmButton";
        // clang-format on
    }
    void quickActionsHandOff()
    {
        QFETCH(QString, action);
        QFETCH(QString, opened);
        showLoaded();
        longPressRow(QStringLiteral("春节期间服务安排"));
        QQuickItem *target = f->find(action);
        // Started before the press: the hand-off's timer starts inside the click, so the clock can only read long.
        QElapsedTimer clock;
        clock.start();
        quickfind::click(target);
        QTRY_VERIFY(!f->find("quickEdit"));
        QTRY_VERIFY(f->find(opened));
        // A lower bound only: the sheet may open later on a slow machine, but 380 ms must have
        // passed since before the click.
        QVERIFY2(clock.elapsed() >= 380, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(f->settle());
        // The editor may read the instances when it opens. Those reads are taken off, so what is
        // left must be zero.
        QCOMPARE(f->writes(ListPath) - f->count("GET", "/admin/card/instances"), 0);
    }

    void quickToggleActsAtOnce()
    {
        showLoaded();
        longPressRow(QStringLiteral("春节期间服务安排"));
        QElapsedTimer clock;
        QVERIFY(f->tap("quickToggle"));
        // Started after the tap, so the time the tap itself takes does not count against the upper
        // bound of 380 ms.
        clock.start();
        QTRY_COMPARE(f->count("POST", updatePath(12)), 1);
        QVERIFY(clock.elapsed() < 380);
        QTRY_COMPARE(f->toasts, QStringList{QStringLiteral("1:公告已停用")});
    }

    // After a switch, an edit or a deletion the first visible row stays first.
    void listKeepsItsPlace()
    {
        // Forty rows give the drag enough to scroll through. The number in each title is its
        // position, which is used below to name the next row.
        list = {};
        for (int i = 1; i <= 40; ++i)
            list.append(announcementJson(i, QStringLiteral("公告 %1").arg(i)));
        showLoaded();
        QQuickItem *s = scroll();
        const QPointF from = s->mapToScene(QPointF(s->width() / 2, s->height() - 40));
        quickfind::drag(f->window.get(), from, from - QPointF(0, 900), 20);
        QVERIFY(f->settle());
        const QString first = firstVisibleTitle();
        QVERIFY(!first.isEmpty());
        // Shows that the drag really scrolled; at the top of the list the later checks would prove
        // little.
        QVERIFY(first != QStringLiteral("公告 1"));
        const qreal contentY = s->property("contentY").toReal();

        quickfind::click(inRow(first, "toggleButton"));
        // The rows all start active, so after the switch the button offers to enable the row
        // again.
        QTRY_COMPARE(inRow(first, "toggleButton")->property("title").toString(), QStringLiteral("启用"));
        QVERIFY(f->settle());
        QCOMPARE(firstVisibleTitle(), first);

        tapRow(first);
        QTRY_VERIFY(f->find("editorTitle"));
        // The typed character is added to the title already there, so the row is looked for as the
        // old title plus "!".
        QVERIFY(f->type(QStringLiteral("editorTitle"), QStringLiteral("!")));
        QVERIFY(f->tap("editorSubmit"));
        QTRY_VERIFY(row(first + u'!'));
        QVERIFY(f->settle());
        QCOMPARE(firstVisibleTitle(), first + u'!');

        // Skips the two characters and the blank before the number: "公告 12" gives 12. The string
        // was taken before the "!" was added, so the rest is a plain number.
        const int n = first.mid(3).toInt();
        const QString next = QStringLiteral("公告 %1").arg(n + 1);
        quickfind::click(inRow(next, "deleteButton"));
        QVERIFY(f->tap("confirmButton"));
        QTRY_VERIFY(!row(next));
        QVERIFY(f->settle());
        QCOMPARE(firstVisibleTitle(), first + u'!');
        // Stricter than the title check: the same row could be first with the list moved by a few
        // pixels.
        QCOMPARE(s->property("contentY").toReal(), contentY);
    }

    // Publishing, saving and deleting each reach the back end once, however fast the taps.
    void doubleTapsSendOneWrite()
    {
        showLoaded();
        QVERIFY(f->tap("publishButton"));
        fillNew(QStringLiteral("一"));
        // The second tap comes once the toast shows, so after the write has been answered and
        // perhaps while the sheet is closing.
        doubleTap(f->find("editorSubmit"), [this] { return !f->toasts.isEmpty(); });
        QTRY_VERIFY(!f->find("editorTitle"));
        QVERIFY(f->settle());
        QCOMPARE(f->count("POST", CreatePath), 1);

        QVERIFY(f->tap("publishButton"));
        fillNew(QStringLiteral("二"));
        // Here the two clicks follow each other without waiting for any effect, so the second can
        // arrive while the write is still under way.
        QTest::mouseDClick(f->window.get(), Qt::LeftButton, Qt::NoModifier,
                           f->find("editorSubmit")->mapToScene(QPointF(100, 20)).toPoint());
        QTRY_VERIFY(!f->find("editorTitle"));
        QVERIFY(f->settle());
        QCOMPARE(f->count("POST", CreatePath), 2);

        tapRow(QStringLiteral("新版本 2.5 已发布"));
        QTRY_VERIFY(f->find("editorSubmit"));
        QVERIFY(f->settle());
        // The two publications have left toasts behind, so the wait is for a new one and not for a
        // non-empty list.
        const int before = int(f->toasts.size());
        doubleTap(f->find("editorSubmit"), [&] { return f->toasts.size() > before; });
        QTRY_VERIFY(!f->find("editorTitle"));
        QVERIFY(f->settle());
        QCOMPARE(f->count("POST", updatePath(7)), 1);

        quickfind::click(inRow(QStringLiteral("新版本 2.5 已发布"), "deleteButton"));
        QTRY_VERIFY(f->find("confirmButton"));
        QVERIFY(f->settle());
        // Waits for the request to reach the server and not for the toast, so the second tap may
        // come before the reply has been handled.
        doubleTap(f->find("confirmButton"), [this] { return f->count("POST", deletePath(7)) == 1; });
        QTRY_VERIFY(!row(QStringLiteral("新版本 2.5 已发布")));
        QVERIFY(f->settle());
        QCOMPARE(f->count("POST", deletePath(7)), 1);
        QCOMPARE(f->toasts.count(QStringLiteral("1:已删除公告")), 1);
    }
};

QTEST_MAIN(TestAnnouncementsScreen)
#include "tst_announcements_screen.moc"
