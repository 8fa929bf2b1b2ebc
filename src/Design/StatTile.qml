import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A statistic tile: tinted icon badge, a large figure and a caption. Long figures shrink to 0.6, then cut.
Control {
    id: root

    property string value
    property string label
    property string icon
    property color tint: Palette.accent

    padding: 14
    contentItem: ColumnLayout {
        spacing: 10

        Rectangle {
            implicitWidth: 26
            implicitHeight: 26
            radius: 13
            color: Palette.withOpacity(root.tint, 0.15)
            SymbolImage {
                anchors.centerIn: parent
                name: root.icon
                size: 13
                weight: Font.Bold
                color: root.tint
            }
        }
        FigureText {
            objectName: "statValue"
            Layout.fillWidth: true
            text: root.value
            color: Palette.textPrimary
            font.pixelSize: 26
            font.weight: Font.DemiBold
        }
        FigureText {
            objectName: "statLabel"
            Layout.fillWidth: true
            text: root.label
            color: Palette.textTertiary
            font.pixelSize: 11
            font.weight: Font.Medium
        }
    }
    background: Rectangle {
        radius: 20
        color: Palette.withOpacity(Palette.surface, 0.9)
        border.width: 1
        border.color: Palette.withOpacity(root.tint, 0.18)
    }
}
