import Vantrel
import QtQuick

// The caption above a form field.
Text {
    textFormat: Text.PlainText
    color: Palette.textTertiary
    font.pixelSize: 12
    font.weight: Font.Medium
}
