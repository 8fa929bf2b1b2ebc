import Vantrel
import QtQuick

// Stands in for the operations center until it lands.
Item {
    id: root
    objectName: "adminOpsView"

    property string initialTab
    property bool initialSuperadmin: false
    property var onClose: null

    ScreenBackground {}
    Text {
        anchors.centerIn: parent
        text: root.initialTab
        color: Palette.textPrimary
    }
}
