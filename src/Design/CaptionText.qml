import Vantrel
import QtQuick

// Plain text at the kit's medium weight: the captions, units, notes and labels of every screen. Tertiary
// and 11 px unless set.
Text {
    textFormat: Text.PlainText
    color: Palette.textTertiary
    font.pixelSize: 11
    font.weight: Font.Medium
}
