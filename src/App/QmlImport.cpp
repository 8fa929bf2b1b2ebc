// Pulls the statically linked QML module into every program that links the app.
#include <QtQml/qqmlextensionplugin.h>
Q_IMPORT_QML_PLUGIN(VantrelPlugin)
