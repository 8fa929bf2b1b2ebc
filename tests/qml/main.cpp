#include <QtQuickTest/quicktest.h>
#include <QQmlEngine>

#include "PressArbiter.h"
#include "Typography.h"
#include "VantrelAdminApp.h"

// Runs every tests/qml/tst_*.qml against the app's QML module.
class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    // As the app starts: the font configuration loads ahead of the default font.
    void applicationAvailable()
    {
        // The kit's tests press a component the moment they made it; the press rule has tests of its own.
        PressArbiter::setEnabled(false);
        Typography::prepare();
        Typography::apply();
    }
    void qmlEngineAvailable(QQmlEngine *engine) { VantrelAdminApp::setUpEngine(*engine); }
};

QUICK_TEST_MAIN_WITH_SETUP(vantrel_qml, Setup)
#include "main.moc"
