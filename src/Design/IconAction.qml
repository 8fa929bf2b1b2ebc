import Vantrel
import QtQuick
import QtQuick.Controls

// A round 34-point icon button.
Item {
    id: root

    property string icon
    property color tint: Palette.textPrimary

    signal clicked()

    implicitWidth: 34
    implicitHeight: 34

    AbstractButton {
        id: button
        objectName: "iconButton"
        Press.face: root.icon
        anchors.fill: parent
        opacity: down ? 0.7 : 1
        contentItem: Item {
            SymbolImage {
                anchors.centerIn: parent
                name: root.icon
                size: 14
                weight: Font.DemiBold
                color: root.tint
            }
        }
        background: Rectangle {
            radius: width / 2
            color: Palette.surfaceHigh
        }
        onClicked: root.clicked()
    }
}
