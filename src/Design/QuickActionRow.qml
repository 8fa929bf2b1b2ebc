import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One row of a quick-action sheet: tinted icon tile, title and one-line subtitle, chevron. `large` is the
// card tab's actions panel's card, whose subtitle may take two lines. A row only reports the tap; it never
// closes its sheet.
AbstractButton {
    id: card
    Press.face: card.title + "|" + card.symbol

    property string symbol
    property color tint: Palette.textPrimary
    property string title
    property string subtitle
    property bool destructive: false
    property bool large: false

    Layout.fillWidth: true
    leftPadding: large ? 14 : 12
    rightPadding: leftPadding
    topPadding: large ? 14 : 11
    bottomPadding: topPadding
    opacity: down ? 0.7 : 1

    contentItem: RowLayout {
        spacing: card.large ? 13 : 12
        Rectangle {
            implicitWidth: card.large ? 44 : 38
            implicitHeight: implicitWidth
            radius: card.large ? 13 : 12
            color: Palette.withOpacity(card.tint, 0.16)
            SymbolImage {
                anchors.centerIn: parent
                name: card.symbol
                size: card.large ? 18 : 15
                weight: Font.DemiBold
                color: card.tint
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: card.large ? 3 : 2
            Text {
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: card.title
                textFormat: Text.PlainText
                color: card.destructive ? Palette.coral : Palette.textPrimary
                font.pixelSize: card.large ? 15 : 14
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            CaptionText {
                objectName: "rowSubtitle"
                Layout.fillWidth: true
                text: card.subtitle
                font.pixelSize: card.large ? 11 : 10
                wrapMode: card.large ? Text.Wrap : Text.NoWrap
                maximumLineCount: card.large ? 2 : 1
                elide: Text.ElideRight
            }
        }
        SymbolImage {
            Layout.leftMargin: card.large ? 6 : 4
            name: "chevron.right"
            size: card.large ? 11 : 10
            weight: Font.DemiBold
            color: Palette.textTertiary
        }
    }
    background: Rectangle {
        radius: card.large ? 18 : 16
        color: Palette.surface
        border.width: 1
        border.color: card.destructive ? Palette.withOpacity(Palette.coral, 0.25) : Palette.stroke
    }
}
