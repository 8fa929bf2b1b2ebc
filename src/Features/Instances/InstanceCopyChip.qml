import Vantrel
import QtQuick
import QtQuick.Controls

// The round copy button beside an instance number or key; the card reports the tap and the screen copies.
AbstractButton {
    objectName: "copyChip"
    Press.face: text
    padding: 5
    opacity: down ? 0.6 : 1
    contentItem: SymbolImage {
        name: "doc.on.doc"
        size: 10
        weight: Font.DemiBold
        color: Palette.mint
    }
    background: Rectangle {
        radius: width / 2
        color: Palette.withOpacity(Palette.mint, 0.12)
    }
}
