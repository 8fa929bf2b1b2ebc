import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One row of a quick-action sheet: tinted icon tile, title and one-line subtitle, chevron. A row only
// reports the tap; it never closes its sheet.
AbstractButton {
    id: row

    property string symbol
    property color tint: Palette.textPrimary
    property string title
    property string subtitle
    property bool destructive: false

    Layout.fillWidth: true
    leftPadding: 12
    rightPadding: 12
    topPadding: 11
    bottomPadding: 11
    opacity: down ? 0.7 : 1

    contentItem: RowLayout {
        spacing: 12
        Rectangle {
            implicitWidth: 38
            implicitHeight: 38
            radius: 12
            color: Palette.withOpacity(row.tint, 0.16)
            SymbolImage {
                anchors.centerIn: parent
                name: row.symbol
                size: 15
                weight: Font.DemiBold
                color: row.tint
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                textFormat: Text.PlainText
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: row.title
                color: row.destructive ? Palette.coral : Palette.textPrimary
                font.pixelSize: 14
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                objectName: "rowSubtitle"
                Layout.fillWidth: true
                text: row.subtitle
                color: Palette.textTertiary
                font.pixelSize: 10
                font.weight: Font.Medium
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
        SymbolImage {
            Layout.leftMargin: 4
            name: "chevron.right"
            size: 10
            weight: Font.DemiBold
            color: Palette.textTertiary
        }
    }
    background: Rectangle {
        radius: 16
        color: Palette.surface
        border.width: 1
        border.color: row.destructive ? Palette.withOpacity(Palette.coral, 0.25) : Palette.stroke
    }
}
