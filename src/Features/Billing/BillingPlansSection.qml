import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The plans of the catalog, one card each with its buy button. Every button is busy while an order or a
// redemption runs.
ColumnLayout {
    id: root
    objectName: "plansSection"

    required property BillingViewModel model

    spacing: 12

    SectionHeader {
        Layout.fillWidth: true
        title: "套餐"
    }

    Repeater {
        model: root.model.plans

        GlassCard {
            id: card
            required property int index
            required property string plan
            required property string label
            required property string tag
            required property string priceText
            required property string validityText
            required property string perDayText
            objectName: "planCard-" + plan
            Layout.fillWidth: true
            padding: 16

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.alignment: Qt.AlignTop
                        spacing: 4
                        RowLayout {
                            spacing: 6
                            HeadingText {
                                objectName: "planLabel"
                                text: card.label
                                font.pixelSize: 16
                            }
                            StatusPill {
                                visible: card.tag.length > 0
                                compact: true
                                text: card.tag
                                color: Palette.amber
                            }
                        }
                        RowLayout {
                            spacing: 5
                            Repeater {
                                model: [card.validityText, "·", card.perDayText]
                                CaptionText {
                                    required property string modelData
                                    text: modelData
                                }
                            }
                        }
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "planPrice"
                        Layout.alignment: Qt.AlignTop
                        text: card.priceText
                        textFormat: Text.PlainText
                        color: Palette.mint
                        font.pixelSize: 22
                        font.weight: Font.DemiBold
                    }
                }

                AbstractButton {
                    id: buy
                    objectName: "buyButton"
                    Press.face: "buy"
                    Layout.fillWidth: true
                    enabled: !root.model.isSubmitting
                    topPadding: 12
                    bottomPadding: 12
                    onClicked: root.model.purchasePlan(card.index)

                    contentItem: Item {
                        implicitHeight: buyRow.implicitHeight
                        Row {
                            id: buyRow
                            anchors.centerIn: parent
                            spacing: 6
                            ActivitySpinner {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: root.model.isSubmitting
                                color: Palette.onPrimary
                                scale: 0.7
                            }
                            Text {
                                objectName: "buyTitle"
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.model.isSubmitting ? "处理中…" : "立即续费"
                                textFormat: Text.PlainText
                                color: Palette.onPrimary
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                    background: Rectangle {
                        radius: 14
                        color: Palette.withOpacity(Palette.accent, root.model.isSubmitting ? 0.5 : (buy.down ? 0.85 : 1))
                    }
                }
            }
        }
    }
}
