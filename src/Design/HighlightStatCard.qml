import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A wide statistic card: title, a large figure with an optional unit, an optional caption, and an icon
// badge at the right. `tint` is accepted for callers but colours nothing, so the card keeps the card look.
Control {
    id: root

    property string value
    property string unit
    property string title
    property string caption
    property string icon
    property color tint: Palette.accent

    padding: 16
    contentItem: RowLayout {
        spacing: 14

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5

            CaptionText {
                text: root.title
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                FigureText {
                    id: valueText
                    objectName: "highlightValue"
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    Layout.alignment: Qt.AlignBaseline
                    text: root.value
                    color: Palette.textPrimary
                    font.pixelSize: 34
                    font.weight: Font.DemiBold
                    minimumScale: 0.7
                }
                CaptionText {
                    id: unitText
                    objectName: "highlightUnit"
                    Layout.alignment: Qt.AlignBaseline
                    visible: root.unit.length > 0
                    text: root.unit
                    color: Palette.textSecondary
                    font.pixelSize: 12
                }
                Item { Layout.fillWidth: true }
            }
            CaptionText {
                objectName: "highlightCaption"
                Layout.fillWidth: true
                visible: root.caption.length > 0
                text: root.caption
                font.pixelSize: 10
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        Item { Layout.minimumWidth: 6; implicitWidth: 6 }

        Rectangle {
            implicitWidth: 44
            implicitHeight: 44
            radius: 22
            color: Palette.surfaceHigh
            SymbolImage {
                anchors.centerIn: parent
                name: root.icon
                size: 18
                weight: Font.Medium
                color: Palette.textSecondary
            }
        }
    }
    background: Rectangle {
        radius: 14
        color: Palette.surface
        border.width: 1
        border.color: Palette.stroke
    }
}
