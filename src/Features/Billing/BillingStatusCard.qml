import Vantrel
import QtQuick
import QtQuick.Layouts

// The subscription: plan or trial, days left, whether it is active and when it ends.
Rectangle {
    id: root
    objectName: "statusCard"

    required property BillingViewModel model

    implicitHeight: column.implicitHeight + 36
    radius: 24
    color: Palette.surface
    border.width: 1
    border.color: Palette.stroke

    ColumnLayout {
        id: column
        x: 18
        y: 18
        width: parent.width - 36
        spacing: 14

        RowLayout {
            Layout.fillWidth: true

            ColumnLayout {
                spacing: 4
                CaptionText {
                    objectName: "statusCaption"
                    text: root.model.statusCaption
                }
                RowLayout {
                    spacing: 6
                    HeadingText {
                        objectName: "daysLeft"
                        Layout.alignment: Qt.AlignBaseline
                        text: root.model.status.daysLeftText
                        font.pixelSize: 34
                    }
                    CaptionText {
                        Layout.alignment: Qt.AlignBaseline
                        text: "天"
                        color: Palette.textSecondary
                        font.pixelSize: 13
                    }
                }
            }
            Item { Layout.fillWidth: true }
            ColumnLayout {
                spacing: 6
                StatusPill {
                    objectName: "activePill"
                    Layout.alignment: Qt.AlignRight
                    text: root.model.status.active ? "正常" : "已到期"
                    color: root.model.status.active ? Palette.mint : Palette.coral
                }
                CaptionText {
                    objectName: "expiryText"
                    Layout.alignment: Qt.AlignRight
                    text: root.model.expiryText
                    font.pixelSize: 10
                    font.family: Typography.mono
                }
            }
        }

        HairlineDivider { Layout.fillWidth: true }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            SymbolImage {
                Layout.alignment: Qt.AlignVCenter
                name: "info.circle"
                size: 10
                color: Palette.textTertiary
            }
            CaptionText {
                Layout.fillWidth: true
                text: "订阅到期后控制台将无法继续签发卡密，请提前续费"
                font.pixelSize: 10
                wrapMode: Text.Wrap
            }
        }
    }
}
