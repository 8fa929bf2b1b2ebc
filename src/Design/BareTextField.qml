import Vantrel
import QtQuick
import QtQuick.Controls

// A one-line input without a frame of its own, for boxes and rows that draw theirs: the text starts at the
// field's left edge. The screen owns the text: bind `text` and write its state in onTextEdited.
TextField {
    padding: 0
    // The Basic style adds 4 to the left padding.
    leftPadding: 0
    background: null
    color: Palette.textPrimary
    placeholderTextColor: Palette.textTertiary
    selectionColor: Palette.withOpacity(Palette.accent, 0.25)
    selectedTextColor: Palette.textPrimary
}
