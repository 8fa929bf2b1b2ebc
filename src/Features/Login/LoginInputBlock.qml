import Vantrel
import QtQuick
import QtQuick.Layouts

// One input of the sign-in form: a caption with its symbol above a rounded field box.
ColumnLayout {
    id: block

    property string title
    property string icon
    default property alias content: box.data

    spacing: 8

    RowLayout {
        spacing: 6
        SymbolImage {
            name: block.icon
            size: 10
            weight: Font.Bold
            color: Palette.accent
        }
        CaptionText {
            text: block.title
        }
    }

    Rectangle {
        objectName: "loginInputBox"
        Layout.fillWidth: true
        implicitHeight: box.implicitHeight + 28
        radius: 16
        color: Palette.withOpacity(Palette.surface, 0.9)
        border.width: 1
        border.color: Palette.stroke

        ColumnLayout {
            id: box
            anchors.fill: parent
            anchors.margins: 14
        }
    }
}
