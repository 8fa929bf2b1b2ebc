import Vantrel
import QtQuick

// A section while its load runs (the renderer starts none, so it stays loading), under the center's chips.
Item {
    width: 390
    height: 844
    ScreenBackground {}
    VerifyLogsSection {
        anchors.fill: parent
        anchors.topMargin: 47
        autoLoad: false
    }
}
