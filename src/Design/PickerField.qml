import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A form field that opens a picker: the chosen value, or a placeholder dimmed while nothing is chosen, and
// an up-down chevron. It only reports the tap; the form opens its picker.
AbstractButton {
    id: root
    Press.face: ""

    property string label
    property bool chosen: true
    property string labelObjectName

    leftPadding: 14
    rightPadding: 14
    topPadding: 13
    bottomPadding: 13
    opacity: down ? 0.7 : 1
    contentItem: RowLayout {
        Text {
            objectName: root.labelObjectName
            Layout.fillWidth: true
            text: root.label
            textFormat: Text.PlainText
            color: root.chosen ? Palette.textPrimary : Palette.textTertiary
            font.pixelSize: 14
            elide: Text.ElideRight
        }
        SymbolImage {
            name: "chevron.up.chevron.down"
            size: 11
            color: Palette.textTertiary
        }
    }
    background: Rectangle {
        radius: 14
        color: Palette.backgroundLift
        border.width: 1
        border.color: Palette.stroke
    }
}
