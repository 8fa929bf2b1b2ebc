import Vantrel
import QtQuick

// A one-line input without a frame of its own, for boxes and rows that draw theirs: the text starts at the
// field's left edge. The screen owns the text: bind `text` and write its state in onTextEdited.
// Built on TextInput rather than a Controls field, so the sign-in screen loads without Qt Quick Controls.
TextInput {
    id: field

    property string placeholderText
    property color placeholderTextColor: Palette.textTertiary

    color: Palette.textPrimary
    selectionColor: Palette.withOpacity(Palette.accent, 0.25)
    selectedTextColor: Palette.textPrimary
    selectByMouse: true
    clip: true
    verticalAlignment: TextInput.AlignVCenter

    Text {
        objectName: "placeholder"
        anchors.fill: parent
        visible: field.length === 0 && field.preeditText.length === 0
        text: field.placeholderText
        color: field.placeholderTextColor
        font: field.font
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
}
