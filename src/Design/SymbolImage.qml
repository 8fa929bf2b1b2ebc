import Vantrel
import QtQuick

// A platform symbol drawn from the bundled icon font. `size` is the point size the symbol is
// specified at; the icon font draws one weight, so `weight` only documents the intent.
Item {
    id: root

    property string name
    property real size: 15
    property int weight: Font.Normal
    property color color: Palette.textPrimary

    // Material glyphs sit a little small next to text of the same size.
    readonly property real glyphSize: Math.round(size * 1.2)

    implicitWidth: glyphSize
    implicitHeight: glyphSize
    visible: name.length > 0

    Text {
        anchors.centerIn: parent
        text: Symbols.ligature(root.name)
        color: root.color
        font.family: Symbols.fontFamily
        font.pixelSize: root.glyphSize
        textFormat: Text.PlainText
        renderType: Text.QtRendering
    }
}
