import Vantrel
import QtQuick
import QtQuick.Layouts

// The latest orders (at most eight rows) with the count of all orders and of those not yet paid.
GlassCard {
    id: root
    objectName: "ordersSection"

    required property BillingViewModel model

    spacing: 12

    SectionHeader {
        objectName: "ordersHeader"
        Layout.fillWidth: true
        title: "订单记录"
        subtitle: root.model.ordersSubtitle
    }

    CaptionText {
        objectName: "ordersEmpty"
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        visible: root.model.orderCount === 0
        text: "暂无订单"
    }

    ListView {
        id: rows
        objectName: "orderList"
        Layout.fillWidth: true
        implicitHeight: contentHeight
        visible: count > 0
        interactive: false
        reuseItems: true
        model: root.model.orderRows

        delegate: ColumnLayout {
            id: row
            required property string outTradeNo
            required property string createdText
            required property string amountText
            required property string statusLabel
            required property string statusTone
            required property bool showsDivider
            objectName: "orderRow"
            width: rows.width
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 6
                Layout.bottomMargin: 6
                spacing: 10

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    CaptionText {
                        objectName: "orderNumber"
                        Layout.fillWidth: true
                        text: row.outTradeNo
                        color: Palette.textSecondary
                        font.pixelSize: 10
                        font.family: Typography.mono
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    CaptionText {
                        text: row.createdText
                        font.pixelSize: 10
                    }
                }
                ColumnLayout {
                    spacing: 4
                    CaptionText {
                        objectName: "orderAmount"
                        Layout.alignment: Qt.AlignRight
                        text: row.amountText
                        color: Palette.textPrimary
                        font.pixelSize: 12
                        font.family: Typography.mono
                    }
                    StatusPill {
                        objectName: "orderStatus"
                        Layout.alignment: Qt.AlignRight
                        compact: true
                        text: row.statusLabel
                        color: Palette[row.statusTone]
                    }
                }
            }
            HairlineDivider {
                Layout.fillWidth: true
                visible: row.showsDivider
            }
        }
    }
}
