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
        CaptionText {
            text: root.title
        }
        CaptionText {
            visible: root.required
            text: "*"
            color: Palette.coral
        }
    }
    ColumnLayout {
        id: holder
        Layout.fillWidth: true
        spacing: 7
    }
}
