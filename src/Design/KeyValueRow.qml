import Vantrel
import QtQuick
import QtQuick.Layouts

// A label/value line: the key in a fixed left column, the value selectable for copying ("—" when empty).
RowLayout {
    id: root

    property string label
    property string value
    property bool mono: false

    spacing: 8

    CaptionText {
        Layout.preferredWidth: 78
        Layout.alignment: Qt.AlignTop
        text: root.label
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    TextEdit {
        objectName: "kvValue"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.PlainText
        text: root.value.length === 0 ? "\u2014" : root.value
        color: Palette.textSecondary
        selectionColor: Palette.withOpacity(Palette.accent, 0.25)
        selectedTextColor: Palette.textPrimary
        font.pixelSize: root.mono ? 12 : 13
        font.weight: Font.Medium
        font.family: root.mono ? Typography.mono : Typography.family
        wrapMode: TextEdit.Wrap
    }
}
