#include "AnnouncementsScreenState.h"
#include "InstancesScreenState.h"
#include "SheetHandOff.h"

#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

Instance instance(qint64 id)
{
    Instance i;
    i.id = id;
    i.name = QStringLiteral("实例 %1").arg(id);
    return i;
}

Announcement announcement(qint64 id)
{
    Announcement a;
    a.id = id;
    a.title = QStringLiteral("公告 %1").arg(id);
    return a;
}

/// The id of an instance or announcement a state property holds; -1 for none.
qint64 idOf(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Instance>())
        return value.value<Instance>().id;
    if (value.metaType() == QMetaType::fromType<Announcement>())
        return value.value<Announcement>().id;
    return -1;
}

} // namespace

/// The sheet state of the instance and announcement screens: what a quick action hands to the next sheet, and
/// when.
class TestScreenStates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quickActionHandsOffOnceTheSheetHasGone_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("opens");  // the flag of the sheet that follows (object.flag: of a part of the state)
        QTest::addColumn<QString>("target"); // the property that names its row
        // clang-format off
        QTest::newRow("instance: edit") << "instances:quickEdit" << "editorOpen" << "editorInstance";
        QTest::newRow("instance: maintenance") << "instances:quickMaintenance" << "maintenanceOpen" << "maintenanceTarget";
        QTest::newRow("instance: delete") << "instances:quickDelete" << "deleteConfirmation.pending" << "";
        QTest::newRow("announcement: delete") << "announcements:quickDelete" << "deleteConfirmation.pending" << "";
        // clang-format on
    }

    void quickActionHandsOffOnceTheSheetHasGone()
    {
        QFETCH(QString, action);
        QFETCH(QString, opens);
        const QStringList path = opens.split(u'.');
        QFETCH(QString, target);

        const QStringList parts = action.split(u':');
        std::unique_ptr<QObject> state;
        SheetHandOff *handOff = nullptr;
        if (parts[0] == u"instances") {
            auto s = std::make_unique<InstancesScreenState>();
            s->showActions(instance(7));
            handOff = s->handOff();
            state = std::move(s);
        } else {
            auto s = std::make_unique<AnnouncementsScreenState>();
            s->showActions(announcement(7));
            handOff = s->handOff();
            state = std::move(s);
        }
        QCOMPARE(handOff->delay(), SheetHandOff::DefaultDelay);
        handOff->setDelay(150);
        QCOMPARE(idOf(state->property("actionTarget")), 7);

        QVERIFY(QMetaObject::invokeMethod(state.get(), parts[1].toLatin1().constData()));
        // The quick sheet closes at once; the next one waits for it to slide away.
        QVERIFY(!state->property("actionsOpen").toBool());
        QCOMPARE(idOf(state->property("actionTarget")), -1);
        // A timer due halfway through the hand-off looks at the next sheet: it must still be shut then.
        const auto isOpen = [&] {
            const QObject *holder = path.size() > 1 ? state->property(path[0].toLatin1()).value<QObject *>()
                                                    : state.get();
            return holder->property(path.last().toLatin1()).toBool();
        };
        std::optional<bool> openHalfway;
        QTimer::singleShot(handOff->delay() / 2, Qt::PreciseTimer, state.get(), [&] { openHalfway = isOpen(); });
        QTRY_VERIFY(isOpen());
        QCOMPARE(openHalfway, std::optional(false));
        if (!target.isEmpty())
            QCOMPARE(idOf(state->property(target.toLatin1().constData())), 7);
    }

    void handOffIsDroppedWithTheScreen()
    {
        auto state = std::make_unique<InstancesScreenState>();
        state->handOff()->setDelay(50);
        state->showActions(instance(3));
        bool ran = false;
        state->handOff()->after([&ran] { ran = true; });
        state->quickDelete();
        state.reset();
        // Timers fire in the order they fall due: once one due well after the hand-off has fired, it is gone.
        bool later = false;
        QTimer::singleShot(150, Qt::PreciseTimer, [&later] { later = true; });
        QTRY_VERIFY(later);
        QVERIFY(!ran);
    }

    void eachMaintenanceOpeningStartsWithAnEmptyNotice()
    {
        InstancesScreenState state;
        state.openMaintenance(instance(1));
        state.setMaintenanceMessage(QStringLiteral("升级中"));
        state.dismissMaintenance();
        QVERIFY(!state.maintenanceOpen());
        state.openMaintenance(instance(2));
        QCOMPARE(state.maintenanceMessage(), QString());
        QCOMPARE(idOf(state.maintenanceTarget()), 2);
    }

    void publishOpensAnEmptyEditor()
    {
        AnnouncementsScreenState state;
        QSignalSpy editor(&state, &AnnouncementsScreenState::editorChanged);
        state.publish();
        QVERIFY(state.editorOpen());
        QVERIFY(!state.editorAnnouncement().isValid());
        QCOMPARE(state.editorDraft().value<AnnouncementDraft>(), AnnouncementsViewModel::newDraft());
        state.closeEditor();
        state.closeEditor();
        QVERIFY(!state.editorOpen());
        QCOMPARE(editor.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestScreenStates)
#include "tst_screenstates.moc"
