#include <QtQuickTest/quicktest.h>
#include <QQmlEngine>

#include "AppMarkImages.h"
#include "Typography.h"

// Runs every tests/qml/tst_*.qml against the app's QML module.
class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    // As the app starts: the font configuration loads ahead of the default font.
    void applicationAvailable()
    {
        Typography::prepare();
        Typography::apply();
    }
    // Qt 6.4 does not search the resource root of qt_add_qml_module by default. The app's mark is served as
    // in the app.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        AppMarkImages::install(*engine);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(vantrel_qml, Setup)
#include "main.moc"
