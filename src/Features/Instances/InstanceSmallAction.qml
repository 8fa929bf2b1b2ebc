import Vantrel
import QtQuick
import QtQuick.Controls

// A capsule action of the instance card: symbol and title in the tint on a faint fill of it.
AbstractButton {
    id: root
    Press.face: root.title + "|" + root.symbol

    property string symbol
    property string title
    property color tint: Palette.textPrimary

    leftPadding: 10
    rightPadding: 10
    topPadding: 7
    bottomPadding: 7
    opacity: down ? 0.6 : 1
    contentItem: Row {
        spacing: 5
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: root.symbol
            size: 11
            weight: Font.DemiBold
            color: root.tint
        }
        CaptionText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            color: root.tint
        }
    }
    background: Rectangle {
        radius: height / 2
        color: Palette.withOpacity(root.tint, 0.12)
    }
}
