import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The configured payment channels as chips sharing one row, and the shop link when there is one.
GlassCard {
    id: root
    objectName: "providerSection"

    required property BillingViewModel model

    padding: 16

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 12

        SectionHeader {
            Layout.fillWidth: true
            title: "支付方式"
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Repeater {
                model: root.model.providerChips

                AbstractButton {
                    id: chip
                    required property var modelData
                    readonly property bool selected: root.model.selectedProvider === modelData.provider
                    objectName: "providerChip-" + modelData.raw
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.minimumWidth: 0
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 10
                    bottomPadding: 10
                    opacity: down ? 0.8 : 1
                    onClicked: root.model.selectedProvider = modelData.provider

                    // Four chips share a phone's width: the symbol gives way first, then the label shrinks a little.
                    readonly property bool roomy: availableWidth >= 14 + 6 + labelWidth.width
                    TextMetrics {
                        id: labelWidth
                        text: chip.modelData.label
                        font.pixelSize: 12
                        font.weight: Font.Medium
                    }
                    // The chips' widths come from the row, not from their labels.
                    contentItem: Item {
                        implicitWidth: 0
                        implicitHeight: chipLabel.implicitHeight
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            SymbolImage {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: chip.roomy
                                name: chip.modelData.icon
                                size: 12
                                color: chip.selected ? Palette.onPrimary : Palette.textSecondary
                            }
                            Text {
                                id: chipLabel
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(labelWidth.width + 1, chip.availableWidth)
                                text: chip.modelData.label
                                textFormat: Text.PlainText
                                color: chip.selected ? Palette.onPrimary : Palette.textSecondary
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 9
                                horizontalAlignment: Text.AlignHCenter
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
                    Text {
                        objectName: "shopTitle"
                        Layout.fillWidth: true
                        text: root.model.shopRowTitle
                        textFormat: Text.PlainText
                        color: Palette.textPrimary
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                    }
                    Text {
                        Layout.fillWidth: true
                        visible: root.model.catalog.shop.note.length > 0
                        text: root.model.catalog.shop.note
                        textFormat: Text.PlainText
                        color: Palette.textTertiary
                        font.pixelSize: 10
                        font.weight: Font.Medium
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
}
