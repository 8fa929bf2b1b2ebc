#include <QtQuickTest/quicktest.h>

// Runs every tests/qml/tst_*.qml against the app's QML module.
QUICK_TEST_MAIN(vantrel_qml)
