#include "APIClient.h"
#include "CardsScreenState.h"
#include "CardsViewModel.h"
#include "Pasteboard.h"
#include "QuickFind.h"
#include "RunTask.h"
#include "ScreenHarness.h"
#include "SessionStore.h"
#include "TlsTestServer.h"
#include "ToastCenter.h"
#include "VantrelAdminApp.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {

QJsonObject cardObject(qint64 id, const QString &key, const QString &status = QStringLiteral("unused"),
                       const QJsonObject &extra = {})
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("key"), key},
                  {QStringLiteral("status"), status},
                  {QStringLiteral("software"), QStringLiteral("演示软件")},
                  {QStringLiteral("duration_unit"), QStringLiteral("day")},
                  {QStringLiteral("duration_value"), 30},
                  {QStringLiteral("expire_date"), QStringLiteral("2027-01-15 08:00:00")}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

/// Cards 1..n, keys K-0001…, as the back end lists them (oldest first).
QByteArray manyCards(int n, int firstID = 1)
{
    QJsonArray cards;
    for (int id = firstID; id < firstID + n; ++id)
        cards.append(cardObject(id, QStringLiteral("K-%1").arg(id, 4, 10, QLatin1Char('0'))));
    return QJsonDocument(cards).toJson(QJsonDocument::Compact);
}

using screenharness::sceneRect;
using screenharness::textOf;

} // namespace

/// The real card tab with its real model against the scripted server, pressed, typed and swiped as a person
/// does: the content states, the three sheets that keep what they hold, the hand-offs, the rows' texts,
/// writes that a double tap must not send twice, and the list's place across a reload.
class TestCardsView : public screenharness::ScreenTest
{
    Q_OBJECT

    QByteArray m_cards;
    bool m_listFails = false;
    int m_listDelay = 0;
    int m_writeDelay = 0;

    QQuickItem *view() const { return quickfind::item(window(), QStringLiteral("cardsView")); }
    CardsViewModel *model() const { return view()->property("model").value<CardsViewModel *>(); }
    CardsScreenState *screen() const { return view()->property("screen").value<CardsScreenState *>(); }
    QObject *sheet(const char *name) const { return view()->findChild<QObject *>(QString::fromLatin1(name)); }
    QQuickItem *sheetItem(const char *name) const { return sheet(name)->property("contentItem").value<QQuickItem *>(); }
    QQuickItem *inSheet(const char *sheetName, const QString &name) const
    {
        return quickfind::item(sheetItem(sheetName), name, true);
    }
    // A sheet is built the first time it is asked for: one not built yet is neither open nor visible.
    bool isOpen(const char *name) const { return sheet(name) && sheet(name)->property("opened").toBool(); }
    bool isVisible(const char *name) const { return sheet(name) && sheet(name)->property("visible").toBool(); }

    bool settled() const
    {
        return QTest::qWaitFor([this] { return quickfind::atRest(window()); }, 10000);
    }

    void show()
    {
        QString error;
        m_window = screenharness::showScreen(m_engine, "CardsView", QSize(390, 844), &error);
        QVERIFY2(m_window, qPrintable(error));
    }

    /// Shows the tab as the shell does and waits for the first load to end.
    void showAndLoad()
    {
        show();
        if (QTest::currentTestFailed())
            return;
        QMetaObject::invokeMethod(view(), "tabBecameCurrent");
        QTRY_VERIFY(model()->hasLoadedOnce());
        QVERIFY(settled());
    }

    /// Opens the generation or import sheet from the add button's panel, as a person does.
    void openFromPanel(const char *row, const char *sheetName)
    {
        QVERIFY(settled());
        quickfind::click(find(QStringLiteral("addButton")));
        QTRY_VERIFY(isOpen("actionsPanel"));
        QVERIFY(settled());
        quickfind::click(find(QString::fromLatin1(row)));
        QTRY_VERIFY_WITH_TIMEOUT(isOpen(sheetName), 5000);
        QVERIFY(settled());
    }

    void openDetail(int row)
    {
        QVERIFY(settled());
        quickfind::click(find(QStringLiteral("cardRow%1").arg(row)));
        QTRY_VERIFY(isOpen("detailSheet"));
        QVERIFY(settled());
    }

    /// Puts text on the clipboard and pastes it into the field with the keyboard's paste.
    void paste(QQuickItem *field, const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        quickfind::click(field);
        QTRY_VERIFY(window()->activeFocusItem());
        QTest::keyClick(window(), Qt::Key_V, Qt::ControlModifier);
    }

    /// A press held until the row's hold has been taken, then released.
    void longPress(QQuickItem *item)
    {
        QVERIFY(item);
        QVERIFY(settled());
        QVERIFY(quickfind::longPress(
            item, QPointF(item->width() / 2, item->height() / 2),
            [this] { return screen()->actionTargetCard().has_value(); }, 3000));
    }

    /// A tap on the dimmed strip above a full-height sheet.
    void tapAbove() { quickfind::clickAt(window(), QPointF(195, 20)); }

    /// Two taps on an item, as fast as a finger gives them.
    void doubleTap(QQuickItem *item)
    {
        quickfind::click(item);
        quickfind::click(item);
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<TlsTestServer>();
        QVERIFY2(m_server->isReady(), qPrintable(m_server->errorText()));
        m_cards = manyCards(3);
        m_listFails = false;
        m_listDelay = 0;
        m_writeDelay = 0;
        m_server->setHandler([this](const RecordedRequest &r) {
            if (r.path() == "/admin/card/export/json") {
                if (m_listFails)
                    return Reply::json(R"({"msg":"卡密服务不可用"})", 500).after(m_listDelay);
                return Reply::json(m_cards).after(m_listDelay);
            }
            if (r.path() == "/admin/card/status_counts")
                return Reply::json(R"({"counts":{"all":3,"unused":3}})").after(m_listDelay);
            if (r.path() == "/admin/card/instances")
                return Reply::json(R"({"items":[{"id":4,"name":"演示软件"}]})");
            if (r.path() == "/admin/card/command")
                return Reply::json(R"({"data":{"affected_count":1}})").after(m_writeDelay);
            if (r.path() == "/admin/card/batch_create")
                return Reply::redirect("/admin/card/list?batch_token=T1").after(m_writeDelay);
            if (r.path() == "/admin/card/batch_keys")
                return Reply::text("NEW-1\nNEW-2\n");
            if (r.path() == "/admin/card/import") {
                if (r.body.contains("preview") && r.body.contains("BAD"))
                    return Reply::json(R"({"msg":"卡密格式不对"})", 400);
                if (r.body.contains("preview"))
                    return Reply::html("<button>确认导入 2 条</button>");
                return Reply::redirect("/admin/card/list?imported=2").after(m_writeDelay);
            }
            return Reply::json(R"({"msg":"unscripted"})", 500);
        });
        Settings settings = testSettings(*m_server);
        settings.keychainService = QStringLiteral("com.vantrel.test.cardsview.")
                                   + QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_app = std::make_unique<VantrelAdminApp>(
            settings, UserDefaults(m_dir.filePath(QUuid::createUuid().toString() + ".ini")));
        m_app->client()->restoreCookies({{QStringLiteral("csrf_token"), QStringLiteral("t"), std::nullopt}});
        m_toasts.clear();
        screenharness::recordToasts(m_app->toast(), &m_toasts);
        m_app->session()->setPhase(SessionStore::Phase::SignedIn);
        Pasteboard::setWriter([](const QString &) {});
    }

    void cleanup()
    {
        Pasteboard::setWriter({});
        tearDown();
    }

    // Loading and error only before the first success; a failed refresh after it is one toast, the list stays.
    void contentStates()
    {
        m_listDelay = 300;
        m_listFails = true;
        show();
        QMetaObject::invokeMethod(view(), "tabBecameCurrent");
        QTRY_VERIFY(find(QStringLiteral("cardsLoading")));
        QCOMPARE(textOf(quickfind::item(find(QStringLiteral("cardsLoading")), QStringLiteral("loadingText"))),
                 QStringLiteral("读取卡密数据"));
        QTRY_VERIFY(find(QStringLiteral("cardsError")));
        QCOMPARE(textOf(find(QStringLiteral("errorMessage"))), QStringLiteral("卡密服务不可用"));
        QVERIFY(m_toasts.isEmpty()); // before the first success the error view speaks, no toast

        m_listFails = false;
        QVERIFY(quickfind::pressable(find(QStringLiteral("retryButton"))));
        quickfind::click(find(QStringLiteral("retryButton")));
        QTRY_VERIFY(find(QStringLiteral("cardsLoading")));
        QTRY_VERIFY(find(QStringLiteral("cardRow0")));
        QVERIFY(!find(QStringLiteral("cardsError")));

        // A refresh: neither the loading view nor, when it fails, the error view or a banner comes back.
        m_listFails = true;
        quickfind::click(find(QStringLiteral("scaffoldRefresh")));
        QTRY_VERIFY(model()->isLoading());
        QVERIFY(!find(QStringLiteral("cardsLoading")));
        QTRY_VERIFY(!model()->isLoading());
        QCOMPARE(m_toasts, QStringList{QString::number(int(ToastStyle::Error)) + QStringLiteral(":卡密服务不可用")});
        QVERIFY(find(QStringLiteral("cardRow2")));
        QVERIFY(!find(QStringLiteral("cardsError")));
        QVERIFY(!find(QStringLiteral("errorBannerText")));
    }

    // No card at all: the empty state's button opens the generation sheet directly.
    void emptyStateOpensGeneration()
    {
        m_cards = "[]";
        showAndLoad();
        QCOMPARE(textOf(find(QStringLiteral("emptyTitle"))), QStringLiteral("还没有卡密"));
        QCOMPARE(textOf(find(QStringLiteral("emptyMessage"))), QStringLiteral("生成第一批卡密开始分发授权"));
        quickfind::click(find(QStringLiteral("emptyAction")));
        QTRY_VERIFY(isOpen("generateSheet"));
        QVERIFY(!isVisible("actionsPanel"));

        m_cards = manyCards(2);
        showAndLoad();
        quickfind::click(find(QStringLiteral("chip4"))); // 已封禁: none
        QTRY_COMPARE(textOf(find(QStringLiteral("emptyTitle"))), QStringLiteral("没有匹配的卡密"));
        QVERIFY(!find(QStringLiteral("emptyMessage")));
        QVERIFY(!find(QStringLiteral("emptyAction")));
    }

    // The form and detail sheets stay on a tap above them, with what was typed or pasted; they close by a
    // swipe down and by "关闭".
    void sheetsCloseOnlyAsTheySay_data()
    {
        QTest::addColumn<QByteArray>("sheetName");
        QTest::addColumn<QString>("field");
        // clang-format off
        QTest::newRow("generation") << QByteArray("generateSheet") << QStringLiteral("remarksField");
        QTest::newRow("import") << QByteArray("importSheet") << QStringLiteral("keysField");
        QTest::newRow("detail") << QByteArray("detailSheet") << QString();
        // clang-format on
    }
    void sheetsCloseOnlyAsTheySay()
    {
        QFETCH(QByteArray, sheetName);
        QFETCH(QString, field);
        const char *name = sheetName.constData();
        showAndLoad();
        const auto open = [&] {
            if (sheetName == "generateSheet")
                openFromPanel("panelGenerate", name);
            else if (sheetName == "importSheet")
                openFromPanel("panelImport", name);
            else
                openDetail(1);
        };
        for (const QString &way : {QStringLiteral("swipe"), QStringLiteral("close")}) {
            open();
            if (QTest::currentTestFailed())
                return;
            QQuickItem *input = nullptr;
            if (!field.isEmpty()) {
                QQuickItem *box = inSheet(name, field);
                QVERIFY(box);
                input = box->property("input").value<QQuickItem *>();
                if (field == QStringLiteral("keysField"))
                    paste(input, QStringLiteral("PASTED-1\nPASTED-2"));
                else
                    quickfind::type(input, QStringLiteral("渠道 B"));
            }
            const QString typed = input ? input->property("text").toString() : QString();
            if (input)
                QVERIFY(!typed.isEmpty());

            tapAbove();
            QVERIFY(settled());
            QVERIFY2(isOpen(name), "a tap above closed the sheet");
            if (input)
                QCOMPARE(input->property("text").toString(), typed);

            if (way == QStringLiteral("swipe"))
                quickfind::swipeDown(inSheet(name, QStringLiteral("sheetTitle")), 300, 10);
            else
                quickfind::click(inSheet(name, QStringLiteral("sheetCloseText")));
            QTRY_VERIFY2(!isVisible(name), qPrintable(way));
            QVERIFY(!screen()->showGenerate() && !screen()->showImport() && !screen()->detailCardValue());
        }
    }

    // The hand-offs wait for the closing sheet at their real lengths: 0.38 s from the panel and the quick
    // actions, 0.25 s from the detail sheet.
    void handOffsAtTheirDefaults()
    {
        showAndLoad();
        QCOMPARE(screen()->handOffDelay(), 380);
        QCOMPARE(screen()->detailHandOffDelay(), 250);

        quickfind::click(find(QStringLiteral("addButton")));
        QTRY_VERIFY(isOpen("actionsPanel"));
        QVERIFY(settled());
        QElapsedTimer clock;
        clock.start();
        quickfind::click(find(QStringLiteral("panelImport")));
        QVERIFY(!screen()->showActions());
        QVERIFY(!screen()->showImport());
        QTRY_VERIFY(screen()->showImport());
        QVERIFY2(clock.elapsed() >= 380, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY(isOpen("importSheet"));
        quickfind::click(inSheet("importSheet", QStringLiteral("sheetCloseText")));
        QTRY_VERIFY(!isVisible("importSheet"));

        QVERIFY(settled());
        longPress(find(QStringLiteral("cardRow0")));
        QTRY_VERIFY(isOpen("quickActionsSheet"));
        QVERIFY(settled());
        clock.restart();
        quickfind::click(find(QStringLiteral("quickDetail")));
        QVERIFY(!screen()->detailCardValue());
        QTRY_VERIFY(screen()->detailCardValue().has_value());
        QVERIFY2(clock.elapsed() >= 380, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY(isOpen("detailSheet"));
        QVERIFY(settled());

        clock.restart();
        quickfind::click(inSheet("detailSheet", QStringLiteral("detailAction2"))); // 修改备注
        QVERIFY(!screen()->detailCardValue());
        QVERIFY(!screen()->hasPendingCommand());
        QTRY_VERIFY(screen()->hasPendingCommand());
        const qint64 detailWait = clock.elapsed();
        QVERIFY2(detailWait >= 250, qPrintable(QString::number(detailWait)));
        QCOMPARE(screen()->pendingCommand(), CardCommand::SetRemarks);
        QCOMPARE(screen()->pendingCommandKeys(), QStringList{QStringLiteral("K-0003")});
    }

    // Double taps on a write send it once: a generation, an import, a command.
    void doubleTapsSendOnce()
    {
        m_writeDelay = 300;
        showAndLoad();

        openFromPanel("panelGenerate", "generateSheet");
        QTRY_VERIFY(inSheet("generateSheet", QStringLiteral("generateButton"))->isEnabled());
        doubleTap(inSheet("generateSheet", QStringLiteral("generateButton")));
        QTRY_COMPARE(textOf(inSheet("generateSheet", QStringLiteral("generatedCount"))),
                     QStringLiteral("本次生成 2 张"));
        QCOMPARE(countOf("/admin/card/batch_create"), 1);
        // The one-time key list survives a stray tap above the sheet.
        tapAbove();
        QVERIFY(settled());
        QVERIFY(isOpen("generateSheet"));
        QCOMPARE(textOf(inSheet("generateSheet", QStringLiteral("generatedCount"))), QStringLiteral("本次生成 2 张"));
        quickfind::click(inSheet("generateSheet", QStringLiteral("sheetCloseText")));
        QTRY_VERIFY(!isVisible("generateSheet"));

        openFromPanel("panelImport", "importSheet");
        QQuickItem *keys = inSheet("importSheet", QStringLiteral("keysField"))->property("input").value<QQuickItem *>();
        paste(keys, QStringLiteral("IMP-1, IMP-2"));
        QTRY_VERIFY(inSheet("importSheet", QStringLiteral("checkButton"))->isEnabled());
        quickfind::click(inSheet("importSheet", QStringLiteral("checkButton")));
        QTRY_VERIFY(inSheet("importSheet", QStringLiteral("importButton")));
        QTRY_VERIFY(inSheet("importSheet", QStringLiteral("importButton"))->isEnabled());
        QVERIFY(settled());
        doubleTap(inSheet("importSheet", QStringLiteral("importButton")));
        QTRY_VERIFY(!isVisible("importSheet"));
        int confirms = 0;
        for (const RecordedRequest &r : m_server->requests())
            confirms += r.path() == "/admin/card/import" && r.body.contains("action=confirm");
        QCOMPARE(confirms, 1);

        openDetail(0);
        doubleTap(inSheet("detailSheet", QStringLiteral("detailAction1"))); // 重置机器码绑定
        QTRY_VERIFY(isOpen("commandConfirm"));
        QVERIFY(settled());
        doubleTap(find(QStringLiteral("confirmButton")));
        QTRY_VERIFY(!isVisible("commandConfirm"));
        QTRY_VERIFY(!model()->isWorking());
        QCOMPARE(countOf("/admin/card/command"), 1);
    }

    // After a failed check (its banner above), the keys mended: a double tap on "校验卡密" checks, and the
    // second tap, landing where "确认导入" comes up, imports nothing. The verdict shows.
    void checkDoubleTapShowsTheVerdict()
    {
        showAndLoad();
        openFromPanel("panelImport", "importSheet");
        QQuickItem *keys = inSheet("importSheet", QStringLiteral("keysField"))->property("input").value<QQuickItem *>();
        paste(keys, QStringLiteral("BAD-1"));
        QQuickItem *check = inSheet("importSheet", QStringLiteral("checkButton"));
        QTRY_VERIFY(check->isEnabled());
        QVERIFY(quickfind::pressable(check));
        quickfind::click(check);
        QTRY_VERIFY(inSheet("importSheet", QStringLiteral("importError")));
        QTRY_VERIFY(inSheet("importSheet", QStringLiteral("importError"))->isVisible());
        // The keys mended: all of them selected, the right ones pasted over.
        QGuiApplication::clipboard()->setText(QStringLiteral("IMP-1, IMP-2"));
        quickfind::click(keys);
        QTRY_VERIFY(keys->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(keys->property("text").toString(), QStringLiteral("IMP-1, IMP-2"));
        QTRY_VERIFY(check->isEnabled());
        QVERIFY(settled());
        QVERIFY(quickfind::pressable(check));
        const QPoint at = check->mapToScene(QPointF(check->width() / 2, check->height() / 2)).toPoint();
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(130);
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(settled());
        QTRY_COMPARE(textOf(inSheet("importSheet", QStringLiteral("verdictText"))), QStringLiteral("待导入 2 条卡密"));
        QVERIFY(isOpen("importSheet"));
        int confirms = 0;
        for (const RecordedRequest &r : m_server->requests())
            confirms += r.path() == "/admin/card/import" && r.body.contains("action=confirm");
        QCOMPARE(confirms, 0);
    }

    // At 390 wide a row cuts nothing that fits and nothing overlaps; what cannot fit is cut, on one line.
    void rowTextsAt390_data()
    {
        QTest::addColumn<QString>("software");
        QTest::addColumn<QString>("remarks");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QStringList>("cut");
        // clang-format off
        QTest::newRow("short remark beside an IP") << QStringLiteral("演示软件") << QStringLiteral("渠道 A · 首批")
                                                   << QStringLiteral("203.0.113.7") << QStringList{};
        QTest::newRow("remark and IPv6") << QStringLiteral("桌面客户端") << QStringLiteral("渠道 B · 第二批 · 华东")
                                         << QStringLiteral("2001:db8::1") << QStringList{};
        QTest::newRow("medium instance name") << QStringLiteral("一个名字略长的实例名称") << QString() << QString()
                                              << QStringList{};
        QTest::newRow("long remark, IP whole") << QStringLiteral("演示软件")
                                               << QStringLiteral("这是一条很长的备注，标记了渠道、批次、以及负责人的名字，应当只占一行并被截断")
                                               << QStringLiteral("203.0.113.7") << QStringList{QStringLiteral("cardRemarks")};
        QTest::newRow("long instance name") << QStringLiteral("一个名字很长很长的实例，用来看换行和截断，再长一些也行")
                                            << QStringLiteral("赠送") << QString() << QStringList{QStringLiteral("cardSoftware")};
        // clang-format on
    }
    void rowTextsAt390()
    {
        QFETCH(QString, software);
        QFETCH(QString, remarks);
        QFETCH(QString, ip);
        QFETCH(QStringList, cut);
        QJsonObject extra{{QStringLiteral("software"), software},
                          {QStringLiteral("remarks"), remarks},
                          {QStringLiteral("first_ip"), ip}};
        m_cards = QJsonDocument(
                      QJsonArray{cardObject(1, QStringLiteral("VT-3J7N-LM2Q-88ZA"), QStringLiteral("used"), extra)})
                      .toJson(QJsonDocument::Compact);
        showAndLoad();
        QQuickItem *row = find(QStringLiteral("cardRow0"));
        QVERIFY(row);
        QCOMPARE(row->width(), 350.0);
        const QRectF frame = sceneRect(row);

        QList<QQuickItem *> texts;
        for (const char *name :
             {"cardKey", "cardSoftware", "cardValidity", "cardRemarks", "cardIp", "cardStatus", "copyKeyButton"}) {
            QQuickItem *item = quickfind::item(row, QString::fromLatin1(name), true);
            if (!item)
                continue;
            texts.append(item);
            const QRectF r = sceneRect(item);
            QVERIFY2(frame.contains(r), name);
            QVERIFY2(r.width() > 0, name);
            const bool truncated = item->property("truncated").toBool();
            QVERIFY2(
                truncated == cut.contains(QString::fromLatin1(name)),
                qPrintable(QStringLiteral("%1: %2 of %3").arg(name).arg(item->width()).arg(item->implicitWidth())));
            if (!truncated && item->property("truncated").isValid())
                QVERIFY2(item->width() + 0.5 >= item->implicitWidth(), name);
        }
        QCOMPARE(bool(quickfind::item(row, QStringLiteral("cardRemarks"), true)), !remarks.isEmpty());
        QCOMPARE(bool(quickfind::item(row, QStringLiteral("cardIp"), true)), !ip.isEmpty());
        for (int i = 0; i < texts.size(); ++i) {
            for (int j = i + 1; j < texts.size(); ++j) {
                const QRectF a = sceneRect(texts[i]);
                const QRectF b = sceneRect(texts[j]);
                // Drawn glyphs: the texts' own widths may be wider than what they draw only when cut.
                const QRectF inkA(a.topLeft(), QSizeF(qMin(a.width(), texts[i]->implicitWidth()), a.height()));
                const QRectF inkB(b.topLeft(), QSizeF(qMin(b.width(), texts[j]->implicitWidth()), b.height()));
                QVERIFY2(!inkA.intersects(inkB), qPrintable(texts[i]->objectName() + " / " + texts[j]->objectName()));
            }
        }
    }

    // Entering and leaving select mode slides the rows' marks in and out over 0.2 s.
    void selectMarksAnimate()
    {
        showAndLoad();
        QQuickItem *slot = quickfind::item(find(QStringLiteral("cardRow0")), QStringLiteral("selectionMarkSlot"));
        QVERIFY(slot);
        QVERIFY(!slot->isVisible());
        const qreal full = quickfind::item(slot, QStringLiteral("selectionMark"))->implicitWidth() + 8;
        QElapsedTimer clock;
        clock.start();
        quickfind::click(find(QStringLiteral("selectModeButton")));
        QVERIFY(model()->isSelecting());
        QVERIFY(slot->width() < full);
        QTRY_VERIFY(slot->isVisible() && slot->width() > 0 && slot->width() < full);
        QTRY_COMPARE(slot->width(), full);
        QVERIFY2(clock.elapsed() >= 150, qPrintable(QString::number(clock.elapsed())));

        quickfind::click(find(QStringLiteral("selectModeButton")));
        QVERIFY(!model()->isSelecting());
        QVERIFY(slot->isVisible());
        QTRY_VERIFY(!slot->isVisible());
    }

    // After a reload (a command, a generation, an import) the first visible row stays first; a new search
    // starts at the top.
    void listKeepsItsPlace()
    {
        m_cards = manyCards(60);
        showAndLoad();
        auto *list = qobject_cast<QQuickItem *>(find(QStringLiteral("cardList")));
        QVERIFY(list);
        // The row under a point of the list's viewport, and the key of the row at its top.
        const auto rowAt = [&](qreal y) {
            int index = -1;
            QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, 30),
                                      Q_ARG(qreal, list->property("contentY").toReal() + y));
            return index;
        };
        const auto firstVisibleKey = [&] {
            int index = -1;
            for (qreal y = 1; index < 0 && y < 40; y += 3)
                index = rowAt(y);
            return index < 0 ? QString()
                             : model()->list()->data(model()->list()->index(index), CardListModel::KeyRole).toString();
        };
        // Scroll some twenty rows down with a finger.
        const QPointF from = list->mapToScene(QPointF(list->width() / 2, list->height() - 60));
        for (int i = 0; i < 4 && firstVisibleKey().right(4).toInt() > 45; ++i) {
            quickfind::drag(window(), from, from - QPointF(0, 500), 20);
            QVERIFY(settled());
        }
        const QString first = firstVisibleKey();
        QVERIFY2(!first.isEmpty() && first.right(4).toInt() <= 45, qPrintable(first));

        // A command; its reload brings two new cards on top and drops one above the place.
        QJsonArray cards = QJsonDocument::fromJson(manyCards(60)).array();
        cards.removeAt(57); // K-0058, near the top of the list
        cards.append(cardObject(61, QStringLiteral("K-0061")));
        cards.append(cardObject(62, QStringLiteral("K-0062")));
        m_cards = QJsonDocument(cards).toJson(QJsonDocument::Compact);
        longPress(find(QStringLiteral("cardRow%1").arg(rowAt(60))));
        QTRY_VERIFY(isOpen("quickActionsSheet"));
        QVERIFY(settled());
        quickfind::click(find(QStringLiteral("quickToggle")));
        QTRY_VERIFY(isOpen("commandConfirm"));
        QVERIFY(settled());
        quickfind::click(find(QStringLiteral("confirmButton")));
        QTRY_COMPARE(model()->cardCount(), 61);
        QVERIFY(settled());
        QCOMPARE(firstVisibleKey(), first);

        quickfind::type(find(QStringLiteral("searchField")), QStringLiteral("k-00"));
        QTRY_COMPARE(list->property("contentY").toReal(), -list->property("topMargin").toReal());
    }
    // Each keystroke redraws the rows from the top with the cards it finds, each row showing its own card (key
    // and status); the next key narrows them, and taking it back widens them again.
    void keystrokesRedrawTheRows()
    {
        QJsonArray cards;
        for (int id = 1; id <= 40; ++id)
            cards.append(cardObject(id, QStringLiteral("K-%1").arg(id, 4, 10, QLatin1Char('0')),
                                    id % 2 ? QStringLiteral("USED") : QStringLiteral("banned")));
        m_cards = QJsonDocument(cards).toJson(QJsonDocument::Compact);
        showAndLoad();
        auto *list = qobject_cast<QQuickItem *>(find(QStringLiteral("cardList")));
        QVERIFY(list);
        // What the rows in view draw, top to bottom.
        const auto drawn = [list] {
            QList<std::pair<qreal, QString>> rows;
            const qreal top = list->property("contentY").toReal();
            for (QQuickItem *row : list->property("contentItem").value<QQuickItem *>()->childItems()) {
                if (!row->isVisible() || !row->objectName().startsWith(QStringLiteral("cardRow"))
                    || row->y() + row->height() < top || row->y() > top + list->height())
                    continue;
                rows.append({row->y(), textOf(quickfind::item(row, QStringLiteral("cardKey"), true)) + u' '
                                           + textOf(quickfind::item(row, QStringLiteral("cardStatus"), true))});
            }
            std::sort(rows.begin(), rows.end());
            QStringList texts;
            for (const auto &row : rows)
                texts.append(row.second);
            return texts;
        };
        QTRY_COMPARE(drawn().value(0), QStringLiteral("K-0040 已封禁"));

        quickfind::type(find(QStringLiteral("searchField")), QStringLiteral("k-001"));
        QTRY_COMPARE(drawn().mid(0, 3), (QStringList{QStringLiteral("K-0019 已使用"), QStringLiteral("K-0018 已封禁"),
                                                     QStringLiteral("K-0017 已使用")}));
        quickfind::keys(window(), QStringLiteral("6"));
        QTRY_COMPARE(drawn(), QStringList{QStringLiteral("K-0016 已封禁")});
        QTest::keyClick(window(), Qt::Key_Backspace);
        QTRY_COMPARE(model()->filteredCount(), 10);
        QTRY_COMPARE(drawn().mid(0, 2),
                     (QStringList{QStringLiteral("K-0019 已使用"), QStringLiteral("K-0018 已封禁")}));
    }

    // The detail's "最后活跃" is an age at the last load: a reload while the sheet is open moves it on, though
    // the card came back unchanged.
    void detailAgeFollowsEachLoad()
    {
        QDateTime now = QDateTime::currentDateTimeUtc();
        const QString seen = now.addSecs(-5 * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        m_cards = QJsonDocument(QJsonArray{cardObject(1, QStringLiteral("K-1"), QStringLiteral("active"),
                                                      {{QStringLiteral("last_seen_at"), seen}})})
                      .toJson(QJsonDocument::Compact);
        show();
        model()->setClock([&now] { return now; });
        QMetaObject::invokeMethod(view(), "tabBecameCurrent");
        QTRY_VERIFY(model()->hasLoadedOnce());
        openDetail(0);
        const auto lastSeen = [&] {
            QQuickItem *row = inSheet("detailSheet", QStringLiteral("detailRow-最后活跃"));
            return row ? row->property("value").toString() : QStringLiteral("<missing>");
        };
        QCOMPARE(lastSeen(), QStringLiteral("5 分钟前"));

        // The list refreshes behind the open sheet (as after a command), with the same card.
        now = now.addSecs(10 * 60);
        runTask(model()->load());
        QTRY_COMPARE(lastSeen(), QStringLiteral("15 分钟前"));
    }
};

QTEST_MAIN(TestCardsView)
#include "tst_cards_view.moc"
