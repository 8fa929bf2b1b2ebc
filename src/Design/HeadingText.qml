import Vantrel
import QtQuick

// Plain text in the primary colour at the kit's heading weight: a sheet's, a section's or a card's title.
// 19 px unless set.
Text {
    textFormat: Text.PlainText
    color: Palette.textPrimary
    font.pixelSize: 19
    font.weight: Font.DemiBold
}
