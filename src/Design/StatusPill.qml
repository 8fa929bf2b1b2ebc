import Vantrel
import QtQuick
import QtQuick.Controls

// A small capsule label in one colour: text, a light fill and a faint outline.
Control {
    id: root

    property string text
    property color color: Palette.textSecondary
    property bool compact: false

    leftPadding: compact ? 7 : 9
    rightPadding: leftPadding
    topPadding: compact ? 3 : 4
    bottomPadding: topPadding

    contentItem: CaptionText {
        text: root.text
        color: root.color
        font.pixelSize: root.compact ? 10 : 11
    }
    background: Rectangle {
        radius: height / 2
        color: Palette.withOpacity(root.color, 0.14)
        border.width: 0.8
        border.color: Palette.withOpacity(root.color, 0.3)
    }
}
