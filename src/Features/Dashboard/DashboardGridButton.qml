import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One button of the dashboard's action grids: an icon in a small circle and a title, the whole tile tappable.
AbstractButton {
    id: root
    Press.face: text

    property string title
    property string symbol

    leftPadding: 12
    rightPadding: 12
    topPadding: 11
    bottomPadding: 11
    opacity: down ? 0.7 : 1

    contentItem: RowLayout {
        spacing: 9

        Rectangle {
            implicitWidth: 28
            implicitHeight: 28
            radius: 14
            color: Palette.surfaceHigh
            SymbolImage {
                anchors.centerIn: parent
                name: root.symbol
                size: 13
                weight: Font.Medium
                color: Palette.textSecondary
            }
        }
        Text {
            objectName: "gridButtonTitle"
            text: root.title
            textFormat: Text.PlainText
            color: Palette.textPrimary
            font.pixelSize: 12
            font.weight: Font.Medium
        }
        Item { Layout.fillWidth: true }
    }
    background: Rectangle {
        radius: 14
        color: Palette.backgroundLift
    }
}
