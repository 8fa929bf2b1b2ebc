import Vantrel
import QtQuick
import QtQuick.Controls

// A small capsule button as wide as its content.
Item {
    id: root

    property string title
    property string icon
    property color tint: Palette.textPrimary

    signal clicked()

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    Button {
        id: button
        objectName: "ghostButton"
        Press.face: root.title + "|" + root.icon
        anchors.fill: parent
        opacity: down ? 0.7 : 1
        leftPadding: 14
        rightPadding: 14
        topPadding: 9
        bottomPadding: 9

        contentItem: Row {
            spacing: 7
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.icon.length > 0
                name: root.icon
                size: 12
                weight: Font.DemiBold
                color: root.tint
            }
            CaptionText {
                anchors.verticalCenter: parent.verticalCenter
                text: root.title
                color: root.tint
                font.pixelSize: 13
            }
        }
        background: Rectangle {
            radius: height / 2
            color: Palette.surfaceHigh
            border.width: 1
            border.color: Palette.stroke
        }
        onClicked: root.clicked()
    }
}
