import Vantrel
import QtQuick
import QtQuick.Controls

// The small action button of the operations-center sections; `danger` draws it in the negative colour, and
// a disabled one is dimmed.
AbstractButton {
    id: root
    Press.face: root.label

    property string label
    property bool danger: false
    readonly property color tint: danger ? Palette.negative : Palette.accent

    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    opacity: enabled ? 1 : 0.45

    contentItem: Text {
        text: root.label
        textFormat: Text.PlainText
        color: root.danger ? Palette.negative : Palette.textPrimary
        font.pixelSize: 11
        font.weight: Font.Medium
        wrapMode: Text.NoWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 8
        color: Palette.withOpacity(root.tint, root.down ? 0.24 : 0.14)
        border.width: 1
        border.color: Palette.withOpacity(root.tint, 0.4)
    }
}
