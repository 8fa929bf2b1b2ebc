import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The configured payment channels as chips sharing the width, and the shop link when there is one.
GlassCard {
    id: root
    objectName: "providerSection"

    required property BillingViewModel model

    spacing: 12

    SectionHeader {
        Layout.fillWidth: true
        title: "支付方式"
    }

    // The chips share a row's width. When the widest chip's icon and label no longer fit in an equal share,
    // the chips wrap into balanced rows (four at a phone's width: two rows of two) instead of shrinking.
    Item {
        id: chipGrid
        objectName: "providerChips"

        readonly property var chips: root.model.providerChips
        readonly property real gap: 10
        readonly property real chipHeight: 10 + Math.max(Math.round(12 * 1.2), lineProbe.implicitHeight) + 10
        // Padding, symbol, spacing and the longest label, rounded up.
        readonly property real widest: {
            let label = 0
            for (const chip of chips)
                label = Math.max(label, chipFont.advanceWidth(chip.label))
            return Math.ceil(12 + Math.round(12 * 1.2) + 6 + label + 12)
        }
        readonly property int perRow: {
            for (let n = chips.length; n > 1; --n) {
                if ((width - (n - 1) * gap) / n >= widest)
                    return Math.ceil(chips.length / Math.ceil(chips.length / n))
            }
            return 1
        }
        readonly property int rows: chips.length > 0 ? Math.ceil(chips.length / perRow) : 0

        Layout.fillWidth: true
        implicitHeight: rows > 0 ? rows * chipHeight + (rows - 1) * gap : 0

        FontMetrics {
            id: chipFont
            font.pixelSize: 12
            font.weight: Font.Medium
        }
        // A line of a label as laid out (a fallback font for Chinese may make it taller than the metrics).
        Text {
            id: lineProbe
            visible: false
            text: "支付"
            textFormat: Text.PlainText
            font: chipFont.font
        }

        Repeater {
            model: chipGrid.chips

            AbstractButton {
                id: chip
                Press.face: text
                required property var modelData
                required property int index
                readonly property bool selected: root.model.selectedProvider === modelData.provider
                readonly property int row: Math.floor(index / chipGrid.perRow)
                readonly property int column: index % chipGrid.perRow
                // The chips of this row (the last one may hold fewer) share its width.
                readonly property int inRow: Math.min(chipGrid.perRow, chipGrid.chips.length - row * chipGrid.perRow)
                readonly property real share: (chipGrid.width - (inRow - 1) * chipGrid.gap) / inRow

                objectName: "providerChip-" + modelData.raw
                x: column * (share + chipGrid.gap)
                y: row * (chipGrid.chipHeight + chipGrid.gap)
                width: share
                height: chipGrid.chipHeight
                leftPadding: 12
                rightPadding: 12
                topPadding: 10
                bottomPadding: 10
                opacity: down ? 0.8 : 1
                onClicked: root.model.selectedProvider = modelData.provider

                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        SymbolImage {
                            objectName: "chipIcon"
                            anchors.verticalCenter: parent.verticalCenter
                            name: chip.modelData.icon
                            size: 12
                            color: chip.selected ? Palette.onPrimary : Palette.textSecondary
                        }
                        CaptionText {
                            objectName: "chipLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.modelData.label
                            color: chip.selected ? Palette.onPrimary : Palette.textSecondary
                            font.pixelSize: 12
                            maximumLineCount: 1
                        }
                    }
                }
                background: Rectangle {
                    radius: 13
                    color: chip.selected ? Palette.accent : Palette.backgroundLift
                }
            }
        }
    }

    AbstractButton {
        id: shop
        objectName: "shopRow"
        Press.face: text
        Layout.fillWidth: true
        visible: root.model.shopVisible
        leftPadding: 12
        rightPadding: 12
        topPadding: 10
        bottomPadding: 10
        opacity: down ? 0.8 : 1
        onClicked: root.model.openShop()

        contentItem: RowLayout {
            spacing: 10
            SymbolImage {
                name: "bag.fill"
                size: 13
                color: Palette.mint
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                CaptionText {
                    objectName: "shopTitle"
                    Layout.fillWidth: true
                    text: root.model.shopRowTitle
                    color: Palette.textPrimary
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
                CaptionText {
                    Layout.fillWidth: true
                    visible: root.model.catalog.shop.note.length > 0
                    text: root.model.catalog.shop.note
                    font.pixelSize: 10
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            SymbolImage {
                Layout.leftMargin: 6
                name: "arrow.up.right"
                size: 11
                weight: Font.DemiBold
                color: Palette.textTertiary
            }
        }
        background: Rectangle {
            radius: 13
            color: Palette.backgroundLift
            border.width: 1
            border.color: Palette.stroke
        }
    }
}
