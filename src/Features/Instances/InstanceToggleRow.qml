import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A switch row of the editor's switches card: symbol (mint while on), title and subtitle, the switch.
RowLayout {
    id: root

    property string icon
    property string title
    property string subtitle
    property bool checked: false
    signal toggled(bool checked)

    Layout.fillWidth: true
    Layout.topMargin: 4
    Layout.bottomMargin: 4
    spacing: 12

    Rectangle {
        implicitWidth: 26
        implicitHeight: 26
        radius: 13
        color: Palette.backgroundLift
        SymbolImage {
            anchors.centerIn: parent
            name: root.icon
            size: 13
            color: root.checked ? Palette.mint : Palette.textTertiary
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        CaptionText {
            Layout.fillWidth: true
            text: root.title
            color: Palette.textPrimary
            font.pixelSize: 13
        }
        CaptionText {
            Layout.fillWidth: true
            text: root.subtitle
            font.pixelSize: 10
            wrapMode: Text.Wrap
        }
    }
    TintedSwitch {
        objectName: root.objectName + "Switch"
        checked: root.checked
        tint: Palette.mint
        onToggled: root.toggled(checked)
    }
}
