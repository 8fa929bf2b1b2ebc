import Vantrel
import QtQuick

// Shown while the saved session is checked at launch; no progress, no timer, no action.
Item {
    id: root
    objectName: "bootSplash"

    Rectangle {
        anchors.fill: parent
        color: Palette.canvas
    }

    Column {
        anchors.centerIn: parent
        spacing: 14

        AppMark {
            objectName: "splashMark"
            anchors.horizontalCenter: parent.horizontalCenter
            size: 88
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Vantrel网络验证"
            textFormat: Text.PlainText
            color: Palette.textSecondary
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
    }
}
