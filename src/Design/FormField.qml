import Vantrel
import QtQuick
import QtQuick.Layouts

// A labelled field of the form sheets: the caption (with a red star when required), then the field.
ColumnLayout {
    id: root

    property string title
    property bool required: false
    default property alias field: holder.data

    Layout.fillWidth: true
    spacing: 7

    Row {
        spacing: 3
        Text {
            text: root.title
            textFormat: Text.PlainText
            color: Palette.textTertiary
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        Text {
            visible: root.required
            text: "*"
            textFormat: Text.PlainText
            color: Palette.coral
            font.pixelSize: 11
            font.weight: Font.Medium
        }
    }
    ColumnLayout {
        id: holder
        Layout.fillWidth: true
        spacing: 7
    }
}
