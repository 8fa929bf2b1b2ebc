#include "InstanceListModel.h"
#include "InstancesViewModel.h"
#include "Pasteboard.h"
#include "ScriptedBackend.h"
#include "tst_instances_fixture.h"

#include <QElapsedTimer>
#include <QUrlQuery>

namespace {

const QByteArray ListPath = "/admin/software/export/json";
const QByteArray TogglePath = "/admin/software/maintenance_toggle";
const QByteArray DeletePath = "/admin/software/delete";
const QByteArray CreatePath = "/admin/software/create";

QJsonObject instanceJson(qint64 id, const QString &name, const QString &number, bool maintenance = false)
{
    return {{"id", id},
            {"name", name},
            {"instance_id", number},
            {"version", "1.0.0"},
            {"access_count", 1234},
            {"strategy", "general"},
            {"maintenance_mode", maintenance},
            {"encrypt_enabled", true},
            {"secret_key", "0123456789abcdef"}};
}

/// 64 characters, Latin with spaces and Chinese, as a vendor names a product.
const QString LongName = QStringLiteral(
                             "Borvi 桌面端授权验证服务（华东一区生产环境）用于批量签发与校验卡密的正式实例名称末尾部分")
                             .leftJustified(64, u'长');

} // namespace

/// The instance tab on its real QML: what it shows before and after its first load, its search, its four
/// sheets and their ways to close, the card's layout at phone width, and one write per tap.
class TestInstancesScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    QJsonArray list;       ///< what the back end lists
    int listStatus = 200;  ///< the status of the next list reads
    bool holdList = false; ///< list reads wait for releaseHeld()

    QQuickItem *view() const { return quickfind::item(f->window.get(), QStringLiteral("instancesView")); }
    InstancesViewModel *model() const { return view()->property("model").value<InstancesViewModel *>(); }
    QQuickItem *listView() const { return quickfind::item(f->window.get(), QStringLiteral("instanceList")); }

    /// The card the list built for the row showing the name (cards kept for reuse do not count).
    QQuickItem *card(const QString &name) const
    {
        QQuickItem *lv = listView();
        InstanceListModel *rows = model()->filtered();
        for (int i = 0; i < rows->rowCount(); ++i) {
            if (rows->at(i).name != name)
                continue;
            QQuickItem *slot = nullptr;
            QMetaObject::invokeMethod(lv, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, slot), Q_ARG(int, i));
            QQuickItem *c = quickfind::item(slot, QStringLiteral("instanceCard"));
            if (c && c->isVisible())
                return c;
        }
        return nullptr;
    }
    QQuickItem *inCard(const QString &name, const QString &child) const { return quickfind::item(card(name), child); }

    void showScreen()
    {
        QVERIFY(f->show("InstancesView { anchors.fill: parent }"));
        QMetaObject::invokeMethod(view(), "tabBecameCurrent"); // the shell shows the tab
    }
    void showLoaded()
    {
        showScreen();
        QTRY_VERIFY(model()->hasLoadedOnce());
        QVERIFY(f->settle());
    }

    /// The id of the row at the top of the list.
    qint64 firstVisibleId() const
    {
        QQuickItem *lv = listView();
        int index = -1;
        // The first row whose top part shows (the top may fall in the gap between two cards).
        for (qreal dy = 1; index < 0 && dy < 40; dy += 4) {
            QMetaObject::invokeMethod(lv, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, 30),
                                      Q_ARG(qreal, lv->property("contentY").toReal() + dy));
        }
        return model()->filtered()->at(index).id;
    }

    /// Scrolls the list up by dragging a finger over it.
    void scrollBy(qreal distance)
    {
        QQuickItem *lv = listView();
        const QPointF from = lv->mapToScene(QPointF(lv->width() - 12, lv->height() - 40));
        quickfind::drag(f->window.get(), from, from - QPointF(0, distance), 20);
        QVERIFY(f->settle());
    }

    /// Long-presses the card as a finger does, held until the quick actions come up.
    void longPressCard(const QString &name)
    {
        QQuickItem *c = card(name);
        QVERIFY(c);
        QVERIFY(quickfind::longPress(c, QPointF(c->width() / 2, 24),
                                     [this] { return f->find(QStringLiteral("quickCopyNumber")) != nullptr; }));
        QVERIFY(f->settle());
    }

    /// Two taps at the item's centre: one now, one once `between` holds (the first write is out).
    void doubleTap(QQuickItem *target, const std::function<bool()> &between)
    {
        const QPoint at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(f->window.get(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY(between());
        QTest::mouseClick(f->window.get(), Qt::LeftButton, Qt::NoModifier, at);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        QVERIFY2(f->ready(), qPrintable(f->server->errorText()));
        list = QJsonArray{instanceJson(1, QStringLiteral("云剪辑 Pro"), QStringLiteral("a1b2c3d4")),
                          instanceJson(2, QStringLiteral("Quill"), QStringLiteral("XY99AB"), true),
                          instanceJson(3, QStringLiteral("Borvi"), QStringLiteral("0badc0de"))};
        listStatus = 200;
        holdList = false;
        f->routes.insert("GET " + ListPath, [this](const RecordedRequest &) {
            Reply r = listStatus == 200 ? Reply::json(QJsonDocument(list).toJson())
                                        : Reply::json(R"({"msg": "实例服务不可用"})", listStatus);
            return holdList ? r.untilReleased() : r;
        });
        f->routes.insert("POST " + TogglePath, [this](const RecordedRequest &r) {
            const QJsonObject body = QJsonDocument::fromJson(r.body).object();
            for (auto &&v : list) {
                QJsonObject o = v.toObject();
                if (o["id"] == body["id"]) {
                    o["maintenance_mode"] = body["enabled"];
                    v = o;
                }
            }
            return Reply::json(R"({"success": true})");
        });
        f->routes.insert("DELETE " + DeletePath, [this](const RecordedRequest &r) {
            const qint64 id = QUrlQuery(QString::fromLatin1(r.query())).queryItemValue("pks").toLongLong();
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (list.at(i)["id"].toInteger() == id)
                    list.removeAt(i--);
            }
            return Reply::json(R"({"success": true})");
        });
        f->routes.insert("POST " + CreatePath, [this](const RecordedRequest &) {
            list.append(
                instanceJson(100 + list.size(), QStringLiteral("新实例"), QStringLiteral("n%1").arg(list.size())));
            return Reply::redirect("/admin/software/");
        });
        Pasteboard::setWriter([](const QString &) {});
    }

    void cleanup()
    {
        Pasteboard::setWriter({});
        f.reset();
    }

    // Loading and error show only before the first success; a failed refresh after it is one error toast.
    void contentStates()
    {
        holdList = true;
        listStatus = 500;
        showScreen();
        QTRY_COMPARE(f->textOf("loadingText"), QStringLiteral("读取实例列表"));
        QVERIFY(!f->find("instanceList"));
        QVERIFY(f->releaseAfter("GET", ListPath, 1));
        QTRY_COMPARE(f->textOf("errorMessage"), QStringLiteral("实例服务不可用"));
        QVERIFY(!f->find("loadingText"));
        QVERIFY(f->toasts.isEmpty()); // the error view tells it

        listStatus = 200;
        QVERIFY(f->tap("retryButton"));
        QTRY_VERIFY(f->find("loadingText"));
        QVERIFY(!f->find("errorMessage"));
        QVERIFY(f->releaseAfter("GET", ListPath, 2));
        QTRY_VERIFY(card(QStringLiteral("Quill")));
        QVERIFY(!f->find("errorMessage"));
        QCOMPARE(f->textOf("scaffoldSubtitle"), QStringLiteral("3 个实例 · 1 个维护中"));

        // After the first success: neither the loading nor the error view again, and the list stays.
        listStatus = 500;
        QVERIFY(f->tap("scaffoldRefresh"));
        QTRY_VERIFY(model()->isLoading());
        QVERIFY(!f->find("loadingText"));
        QVERIFY(f->releaseAfter("GET", ListPath, 3));
        QTRY_VERIFY(!model()->isLoading());
        QCOMPARE(model()->errorMessage(), QStringLiteral("实例服务不可用"));
        QVERIFY(!f->find("errorMessage"));
        QVERIFY(card(QStringLiteral("Quill")));
        QCOMPARE(f->toasts, QStringList{QStringLiteral("2:实例服务不可用")});
        QCOMPARE(ScreenFixture::visibleTexts(view(), QStringLiteral("实例服务不可用")), 0);
    }

    void emptyStates()
    {
        list = {};
        showLoaded();
        QCOMPARE(f->textOf("emptyTitle"), QStringLiteral("还没有任何实例"));
        QCOMPARE(f->textOf("emptyMessage"), QStringLiteral("创建实例后即可开始签发卡密"));
        QVERIFY(f->tap("emptyAction"));
        QTRY_VERIFY(f->find("editorName"));
        QVERIFY(f->settle());
        QVERIFY(f->tap("formLeading"));
        QTRY_VERIFY(!f->find("editorName"));

        list = {instanceJson(1, QStringLiteral("Borvi"), QStringLiteral("0badc0de"))};
        QVERIFY(f->tap("scaffoldRefresh"));
        QTRY_VERIFY(card(QStringLiteral("Borvi")));
        QVERIFY(f->type(QStringLiteral("searchField"), QStringLiteral("zzz")));
        QTRY_COMPARE(f->textOf("emptyTitle"), QStringLiteral("没有匹配的实例"));
        QVERIFY(!f->find("emptyMessage"));
        QVERIFY(!f->find("emptyAction"));
    }

    // Typed key by key, the field keeps its focus and the list follows each key; an instance number is found
    // as it is shown.
    void searchAsTyped()
    {
        showLoaded();
        QQuickItem *field = f->find("searchField");
        quickfind::click(field);
        const QList<QPair<QString, int>> steps{{"X", 1}, {"Y", 1}, {"9", 1}, {"9", 1}, {"A", 1}, {"Z", 0}};
        QString typed;
        for (const auto &[key, rows] : steps) {
            quickfind::keys(f->window.get(), key);
            typed += key;
            QVERIFY(field->hasActiveFocus());
            QCOMPARE(field->property("text").toString(), typed);
            QCOMPARE(model()->filtered()->rowCount(), rows);
        }
        QVERIFY(f->tap("searchClear"));
        QCOMPARE(model()->filtered()->rowCount(), 3);
        QVERIFY(!f->find("searchClear"));
        QVERIFY(f->type(field, QStringLiteral("  ")));
        QVERIFY(f->find("searchClear"));
        QCOMPARE(model()->filtered()->rowCount(), 3);
        quickfind::keys(f->window.get(), QStringLiteral("云剪"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("  云剪"));
        QTRY_VERIFY(card(QStringLiteral("云剪辑 Pro")));
        QCOMPARE(model()->filtered()->rowCount(), 1);
    }

    // The editor closes by "取消" and by a swipe down, never by a tap above it; what was typed stays.
    void editorClosesOnlyByCancelOrSwipe()
    {
        showLoaded();
        QVERIFY(f->tap("newInstanceButton"));
        QVERIFY(f->type(QStringLiteral("editorName"), QStringLiteral("Halo 实例")));
        QVERIFY(f->type(QStringLiteral("editorUpdate"), QStringLiteral("第一行")));
        f->tapAbove();
        QVERIFY(f->settle());
        QCOMPARE(f->fieldText("editorName"), QStringLiteral("Halo 实例"));
        QCOMPARE(f->fieldText("editorUpdate"), QStringLiteral("第一行"));

        f->swipeSheetDown(QStringLiteral("formBar"));
        QTRY_VERIFY(!f->find("editorName"));
        QVERIFY(f->settle());
        QVERIFY(f->tap("newInstanceButton"));
        QTRY_VERIFY(f->find("editorName"));
        QCOMPARE(f->fieldText("editorName"), QString()); // a fresh editor
        QVERIFY(f->tap("formLeading"));
        QTRY_VERIFY(!f->find("editorName"));
        QCOMPARE(f->writes(ListPath), 0);
    }

    // The editor's fields are typed key by key and reach the back end as typed.
    void editorTypedAndSaved()
    {
        showLoaded();
        QVERIFY(f->tap("editAction"));
        QTRY_VERIFY(f->find("editorVersion"));
        QCOMPARE(f->fieldText("editorName"), QStringLiteral("云剪辑 Pro"));
        QVERIFY(f->type(QStringLiteral("editorVersion"), QStringLiteral(".1")));
        QVERIFY(f->tap("maintenanceToggleSwitch"));
        QVERIFY(f->type(QStringLiteral("editorMaintenanceMessage"), QStringLiteral(" 升级 ")));
        f->routes.insert("POST /admin/software/edit/1",
                         [](const RecordedRequest &) { return Reply::redirect("/admin/software/"); });
        QVERIFY(f->tap("editorSave"));
        QTRY_COMPARE(f->toasts, QStringList{QStringLiteral("0:实例已更新")});
        const QMap<QString, QString> fields = ScriptedBackend::multipartFields(
            f->sent("POST", "/admin/software/edit/1").value(0));
        QCOMPARE(fields.value("version"), QStringLiteral("1.0.0.1"));
        QCOMPARE(fields.value("maintenance_mode"), QStringLiteral("y"));
        QCOMPARE(fields.value("maintenance_message"), QStringLiteral(" 升级 "));
        QTRY_VERIFY(!f->find("editorVersion"));
    }

    // The quick actions close by their close button, a swipe down or a tap above, and send nothing.
    void quickActionsCloseWithoutActing()
    {
        showLoaded();
        longPressCard(QStringLiteral("Quill"));
        QCOMPARE(f->textOf("quickName"), QStringLiteral("Quill"));
        f->tapAbove();
        QTRY_VERIFY(!f->find("quickCopyNumber"));
        QVERIFY(f->settle());

        longPressCard(QStringLiteral("Quill"));
        QVERIFY(f->tap("sheetClose"));
        QTRY_VERIFY(!f->find("quickCopyNumber"));
        QVERIFY(f->settle());

        longPressCard(QStringLiteral("Quill"));
        f->swipeSheetDown(QStringLiteral("quickCopyNumber"));
        QTRY_VERIFY(!f->find("quickCopyNumber"));
        QVERIFY(f->settle());
        QVERIFY(!f->find("formBar"));
        QVERIFY(!f->find("maintenanceTitle"));
        QCOMPARE(f->writes(ListPath), 0);
        QVERIFY(f->toasts.isEmpty());
    }

    // Edit, maintenance and delete hand off to their sheet 0.38 s after the quick actions closed.
    void quickActionsHandOffAfterTheirDelay_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("opened");
        // clang-format off
        QTest::newRow("edit") << "quickEdit" << "editorName";
        QTest::newRow("maintenance") << "quickMaintenance" << "maintenanceTitle";
        QTest::newRow("delete") << "quickDelete" << "confirmButton";
        // clang-format on
    }
    void quickActionsHandOffAfterTheirDelay()
    {
        QFETCH(QString, row);
        QFETCH(QString, opened);
        showLoaded();
        longPressCard(QStringLiteral("Quill"));
        QQuickItem *target = f->find(row);
        QVERIFY(target);
        // Started before the press: the hand-off's timer starts inside the click, so the clock can only read long.
        QElapsedTimer clock;
        clock.start();
        quickfind::click(target);
        QTRY_VERIFY(!f->find("quickCopyNumber"));
        QTRY_VERIFY(f->find(opened));
        QVERIFY2(clock.elapsed() >= 380, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(f->settle());
        QCOMPARE(f->writes(ListPath), 0);
    }

    // Every copy button copies its text whole, says so once, and a quick action closes its sheet at once.
    void copyButtonsCopyAndSaySo_data()
    {
        QTest::addColumn<bool>("fromQuickSheet");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("copiedText");
        // clang-format off
        QTest::newRow("quick sheet number") << true << "quickCopyNumber" << "XY99AB";
        QTest::newRow("quick sheet key") << true << "quickCopyKey" << "0123456789abcdef";
        QTest::newRow("card number chip") << false << "copyNumber" << "XY99AB";
        QTest::newRow("card key chip") << false << "copyKey" << "0123456789abcdef";
        // clang-format on
    }
    void copyButtonsCopyAndSaySo()
    {
        QFETCH(bool, fromQuickSheet);
        QFETCH(QString, button);
        QFETCH(QString, copiedText);
        QStringList copied;
        Pasteboard::setWriter([&](const QString &text) { copied << text; });
        showLoaded();
        if (fromQuickSheet) {
            longPressCard(QStringLiteral("Quill"));
            QVERIFY(f->tap(button));
        } else {
            QQuickItem *chip = inCard(QStringLiteral("Quill"), button);
            QVERIFY(chip && chip->isVisible());
            quickfind::click(chip);
        }
        QCOMPARE(copied, QStringList{copiedText});
        QCOMPARE(f->toasts, QStringList{QStringLiteral("0:已复制")});
        QTRY_VERIFY(!f->find("quickCopyNumber"));
    }

    // The maintenance sheet keeps its notice against a stray tap above; cancel closes it unsent.
    void maintenanceSheetWays()
    {
        showLoaded();
        QVERIFY(f->tap("maintenanceAction"));
        QTRY_COMPARE(f->textOf("maintenanceTitle"), QStringLiteral("开启维护模式"));
        QVERIFY(f->type(QStringLiteral("maintenanceMessage"), QStringLiteral("服务升级中")));
        f->tapAbove();
        QVERIFY(f->settle());
        QCOMPARE(f->fieldText("maintenanceMessage"), QStringLiteral("服务升级中"));

        QVERIFY(f->tap("maintenanceCancel"));
        QTRY_VERIFY(!f->find("maintenanceTitle"));
        QVERIFY(f->settle());
        QVERIFY(f->tap("maintenanceAction"));
        QTRY_VERIFY(f->find("maintenanceTitle"));
        QCOMPARE(f->fieldText("maintenanceMessage"), QString()); // each opening starts empty
        QVERIFY(f->tap("maintenanceCancel"));
        QTRY_VERIFY(!f->find("maintenanceTitle"));
        QCOMPARE(f->writes(ListPath), 0);
        QVERIFY(f->toasts.isEmpty());
    }

    // The sheet's layout: its own grabber inside a 20 pt padding, the cancel button at the leading edge.
    void maintenanceSheetLayout()
    {
        showLoaded();
        QVERIFY(f->tap("maintenanceAction"));
        QTRY_VERIFY(f->find("maintenanceTitle"));
        QVERIFY(f->settle());
        QQuickItem *grabber = f->find("maintenanceGrabber");
        QVERIFY(grabber);
        QQuickItem *frame = grabber;
        while (frame->parentItem() && !frame->parentItem()->inherits("QQuickOverlay"))
            frame = frame->parentItem();
        QVERIFY(frame->height() >= 330);
        const qreal sheetTop = frame->y();
        QCOMPARE(sheetTop + frame->height(), f->window->height());
        QVERIFY(!f->find("sheetGrabber"));
        QQuickItem *title = f->find("maintenanceTitle");
        QQuickItem *cancel = f->find("maintenanceCancel");
        QQuickItem *confirm = f->find("maintenanceConfirm");
        const QRectF g = grabber->mapRectToScene(QRectF(0, 0, grabber->width(), grabber->height()));
        QCOMPARE(g.size(), QSizeF(40, 4));
        QCOMPARE(g.top(), sheetTop + 20 + 8);
        QCOMPARE(g.center().x(), 195.0);
        QCOMPARE(title->mapToScene(QPointF(0, 0)).x(), 20.0);
        QCOMPARE(cancel->mapToScene(QPointF(0, 0)).x(), 20.0);
        QCOMPARE(confirm->mapToScene(QPointF(0, 0)).x(), 20.0);
        QCOMPARE(confirm->width(), 350.0);
        QVERIFY(cancel->mapToScene(QPointF(0, cancel->height())).y() <= f->window->height() - 20 + 0.5);
    }

    // An instance card at 390 wide with a 64-character name and a long number: the name wraps whole, the
    // number keeps one line, and nothing overlaps.
    void longNameCardAtPhoneWidth()
    {
        QCOMPARE(LongName.size(), 64);
        list = {
            instanceJson(1, LongName, QStringLiteral("ffee00112233aabbccddeeff00112233ffee0011\nsecond line"), true)};
        showLoaded();
        QQuickItem *c = card(LongName);
        QVERIFY(c);
        QCOMPARE(c->width(), 350.0);
        QQuickItem *name = inCard(LongName, "instanceName");
        QVERIFY(name->property("lineCount").toInt() >= 2);
        QVERIFY(!name->property("truncated").toBool());
        QQuickItem *number = inCard(LongName, "instanceIDText");
        QCOMPARE(number->property("lineCount").toInt(), 1);
        QVERIFY(number->property("truncated").toBool());

        const QStringList parts{"instanceName", "instanceIDText", "copyNumber",  "statusPill", "versionText",
                                "accessCount",  "strategyPill",   "encryptPill", "keyRow",     "editAction"};
        QHash<QString, QRectF> rects;
        const QRectF inside = c->mapRectToScene(QRectF(0, 0, c->width(), c->height()));
        for (const QString &part : parts) {
            QQuickItem *item = inCard(LongName, part);
            QVERIFY2(item && item->isVisible(), qPrintable(part));
            // What the text draws, not only its box.
            const qreal w = item->property("contentWidth").isValid() && part != "keyRow"
                                ? qMin(item->width(), item->property("contentWidth").toReal())
                                : item->width();
            const qreal h = item->property("contentHeight").isValid() && part != "keyRow"
                                ? qMax(item->height(), item->property("contentHeight").toReal())
                                : item->height();
            rects.insert(part, item->mapRectToScene(QRectF(0, 0, w, h)));
            QVERIFY2(inside.contains(rects.value(part)), qPrintable(part));
        }
        for (const QString &a : parts) {
            for (const QString &b : parts) {
                if (a < b)
                    QVERIFY2(!rects.value(a).intersects(rects.value(b)), qPrintable(a + " overlaps " + b));
            }
        }
        // What fits is not cut: a short number beside the long name shows whole.
        list = {instanceJson(1, LongName, QStringLiteral("a1b2c3d4"))};
        QVERIFY(f->tap("scaffoldRefresh"));
        QTRY_VERIFY(!inCard(LongName, "instanceIDText")->property("truncated").toBool());
        QCOMPARE(inCard(LongName, "instanceIDText")->property("text").toString(), QStringLiteral("a1b2c3d4"));
    }

    // After an edit, a maintenance switch or a deletion the first visible card stays first.
    void listKeepsItsPlace()
    {
        list = {};
        for (int i = 1; i <= 30; ++i)
            list.append(instanceJson(i, QStringLiteral("实例 %1").arg(i), QStringLiteral("n%1").arg(i)));
        showLoaded();
        scrollBy(1500);
        const qint64 first = firstVisibleId();
        QVERIFY(first > 3);
        const QString firstName = QStringLiteral("实例 %1").arg(first);
        QVERIFY(card(firstName));

        // Edit.
        f->routes.insert("POST /admin/software/edit/" + QByteArray::number(first),
                         [this, first](const RecordedRequest &) {
                             for (auto &&v : list) {
                                 QJsonObject o = v.toObject();
                                 if (o["id"].toInteger() == first) {
                                     o["version"] = "9.9";
                                     v = o;
                                 }
                             }
                             return Reply::redirect("/admin/software/");
                         });
        quickfind::click(inCard(firstName, "editAction"));
        QTRY_VERIFY(f->find("editorVersion"));
        QVERIFY(f->tap("editorSave"));
        QTRY_COMPARE(inCard(firstName, "versionText")->property("text").toString(), QStringLiteral("v9.9"));
        QVERIFY(f->settle());
        QCOMPARE(firstVisibleId(), first);

        // Maintenance switch.
        quickfind::click(inCard(firstName, "maintenanceAction"));
        QTRY_VERIFY(f->find("maintenanceConfirm"));
        QVERIFY(f->tap("maintenanceConfirm"));
        QTRY_COMPARE(inCard(firstName, "statusPill")->property("text").toString(), QStringLiteral("维护中"));
        QVERIFY(f->settle());
        QCOMPARE(firstVisibleId(), first);

        // Deletion of the next card.
        const QString next = QStringLiteral("实例 %1").arg(first + 1);
        quickfind::click(inCard(next, "deleteAction"));
        QVERIFY(f->tap("confirmButton"));
        QTRY_VERIFY(!card(next));
        QVERIFY(f->settle());
        QCOMPARE(firstVisibleId(), first);
        QCOMPARE(int(model()->filtered()->rowCount()), 29);
    }

    // The second tap of a double tap on "维护" lands on the sheet's confirm button, which has just come up
    // under the finger: the sheet stays open and nothing is switched.
    void maintenanceDoubleTapOnlyOpensTheSheet()
    {
        showLoaded();
        QQuickItem *action = inCard(QStringLiteral("Borvi"), "maintenanceAction");
        QVERIFY(quickfind::pressable(action));
        const QPoint at = action->mapToScene(QPointF(action->width() / 2, action->height() / 2)).toPoint();
        QTest::mouseClick(f->window.get(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(130);
        QVERIFY(f->find("maintenanceConfirm"));
        QTest::mouseClick(f->window.get(), Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(f->settle());
        QCOMPARE(f->count("POST", TogglePath), 0);
        QVERIFY(f->find("maintenanceConfirm"));
        // Once it has stood still, it takes a tap.
        QVERIFY(quickfind::pressable(f->find("maintenanceConfirm")));
        quickfind::click(f->find("maintenanceConfirm"));
        QTRY_COMPARE(f->count("POST", TogglePath), 1);
    }

    // However fast the taps, each write that is not idempotent reaches the back end once.
    void doubleTapsSendOneWrite()
    {
        showLoaded();
        // Create: the second tap lands while the saved sheet slides away.
        QVERIFY(f->tap("newInstanceButton"));
        QVERIFY(f->type(QStringLiteral("editorName"), QStringLiteral("Halo")));
        doubleTap(f->find("editorSave"), [this] { return !f->toasts.isEmpty(); });
        QTRY_VERIFY(!f->find("editorName"));
        QVERIFY(f->settle());
        QCOMPARE(f->count("POST", CreatePath), 1);

        // Create again, both taps at once.
        QVERIFY(f->tap("newInstanceButton"));
        QVERIFY(f->type(QStringLiteral("editorName"), QStringLiteral("Halo 2")));
        QTest::mouseDClick(f->window.get(), Qt::LeftButton, Qt::NoModifier,
                           f->find("editorSave")->mapToScene(QPointF(100, 20)).toPoint());
        QTRY_VERIFY(!f->find("editorName"));
        QVERIFY(f->settle());
        QCOMPARE(f->count("POST", CreatePath), 2);

        // Edit.
        f->routes.insert("POST /admin/software/edit/3",
                         [](const RecordedRequest &) { return Reply::redirect("/admin/software/"); });
        quickfind::click(inCard(QStringLiteral("Borvi"), "editAction"));
        QTRY_VERIFY(f->find("editorSave"));
        QVERIFY(f->settle());
        const int toastsBefore = int(f->toasts.size());
        doubleTap(f->find("editorSave"), [&] { return f->toasts.size() > toastsBefore; });
        QTRY_VERIFY(!f->find("editorName"));
        QVERIFY(f->settle());
        QCOMPARE(f->count("POST", "/admin/software/edit/3"), 1);

        // Maintenance confirm.
        quickfind::click(inCard(QStringLiteral("Borvi"), "maintenanceAction"));
        QTRY_VERIFY(f->find("maintenanceConfirm"));
        QVERIFY(f->settle());
        doubleTap(f->find("maintenanceConfirm"), [this] { return f->count("POST", TogglePath) == 1; });
        QTRY_VERIFY(!f->find("maintenanceConfirm"));
        QVERIFY(f->settle());
        QCOMPARE(f->count("POST", TogglePath), 1);
        QTRY_VERIFY(f->toasts.contains(QStringLiteral("1:已开启维护模式")));
        // The reload after it shows on the card itself: the new state, and the row no longer busy.
        QTRY_COMPARE(inCard(QStringLiteral("Borvi"), "maintenanceAction")->property("title").toString(),
                     QStringLiteral("恢复"));
        QTRY_VERIFY(!inCard(QStringLiteral("Borvi"), "busySpinner")->isVisible());

        // Delete confirm.
        quickfind::click(inCard(QStringLiteral("Borvi"), "deleteAction"));
        QTRY_VERIFY(f->find("confirmButton"));
        QVERIFY(f->settle());
        doubleTap(f->find("confirmButton"), [this] { return f->count("DELETE", DeletePath) == 1; });
        QTRY_VERIFY(!card(QStringLiteral("Borvi")));
        QVERIFY(f->settle());
        QCOMPARE(f->count("DELETE", DeletePath), 1);
        QCOMPARE(f->toasts.count(QStringLiteral("1:已删除实例 Borvi")), 1);
    }
};

QTEST_MAIN(TestInstancesScreen)
#include "tst_instances_screen.moc"
