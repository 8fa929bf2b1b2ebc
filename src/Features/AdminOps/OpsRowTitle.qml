import Vantrel
import QtQuick
import QtQuick.Layouts

// The title line of a section's row card, cut at its end when the row is short of room.
Text {
    Layout.fillWidth: true
    textFormat: Text.PlainText
    color: Palette.textPrimary
    font.pixelSize: 14
    elide: Text.ElideRight
}
