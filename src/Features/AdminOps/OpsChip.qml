import Vantrel
import QtQuick
import QtQuick.Controls

// The small filter chip of the operations-center sections.
AbstractButton {
    id: root
    Press.face: root.label

    property string label
    property bool active: false

    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5
    opacity: down ? 0.7 : 1

    contentItem: Text {
        text: root.label
        textFormat: Text.PlainText
        color: root.active ? Palette.textPrimary : Palette.textSecondary
        font.pixelSize: 11
        font.weight: Font.Medium
        wrapMode: Text.NoWrap
    }
    background: Rectangle {
        radius: 8
        color: root.active ? Palette.withOpacity(Palette.accent, 0.16) : Palette.backgroundLift
        border.width: 1
        border.color: root.active ? Palette.accent : Palette.stroke
    }
}
