import Vantrel
import QtQuick

// The small secondary line of the operations-center sections: a field's caption, a row's detail, the pager.
Text {
    textFormat: Text.PlainText
    color: Palette.textSecondary
    font.pixelSize: 11
    font.weight: Font.Medium
}
