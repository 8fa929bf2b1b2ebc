import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The bar of the card form and detail sheets: the inline title, "关闭" at the leading end and an optional
// trailing symbol button, on the surface colour.
Rectangle {
    id: bar

    property string title
    property string trailingIcon
    property color trailingTint: Palette.mint

    signal closeClicked()
    signal trailingClicked()

    implicitHeight: 48
    color: Palette.surface

    AbstractButton {
        objectName: "sheetCloseText"
        Press.face: text
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        padding: 6
        contentItem: Text {
            text: "关闭"
            textFormat: Text.PlainText
            color: Palette.textSecondary
            font.pixelSize: 15
        }
        background: null
        onClicked: bar.closeClicked()
    }
    HeadingText {
        objectName: "sheetTitle"
        anchors.centerIn: parent
        text: bar.title
        font.pixelSize: 16
    }
    AbstractButton {
        objectName: "sheetTrailing"
        Press.face: text
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        visible: bar.trailingIcon.length > 0
        padding: 6
        contentItem: SymbolImage {
            name: bar.trailingIcon
            size: 15
            weight: Font.DemiBold
            color: bar.trailingTint
        }
        background: null
        onClicked: bar.trailingClicked()
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Palette.stroke
    }
}
