import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The quick actions of one card (long press on a row). Its rows only call back; the screen closes it.
SheetFrame {
    id: sheet

    /// The Card shown, or null.
    property var target: null
    // The card stays on screen while the sheet slides away after its target was cleared.
    property var card: null
    readonly property bool banned: card ? CardPresentation.isBanned(card) : false

    signal command(int command)
    signal copyKey()
    signal detail()

    onTargetChanged: if (target !== null && target !== undefined) card = target
    detentHeight: 560

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            spacing: 10
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 5
                FigureText {
                    objectName: "quickKey"
                    Layout.fillWidth: true
                    text: sheet.card ? sheet.card.key : ""
                    color: Palette.textPrimary
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    font.family: Typography.mono
                    minimumScale: 9 / 13
                }
                RowLayout {
                    spacing: 6
                    StatusPill {
                        objectName: "quickStatus"
                        compact: true
                        text: sheet.card ? CardPresentation.statusLabel(sheet.card) : ""
                        color: sheet.card ? Palette[CardPresentation.statusColor(sheet.card)] : Palette.positive
                    }
                    Text {
                        objectName: "quickSoftware"
                        Layout.fillWidth: true
                        text: sheet.card ? CardPresentation.softwareLabel(sheet.card) : ""
                        textFormat: Text.PlainText
                        color: Palette.textTertiary
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }
            SheetCloseButton {
                Layout.leftMargin: 4
                onClicked: sheet.close()
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 9
            CardActionCard {
                objectName: "quickCopy"
                symbol: "doc.on.doc"
                tint: Palette.mint
                title: "复制卡密"
                subtitle: "把这张卡密复制到剪贴板"
                onClicked: sheet.copyKey()
            }
            CardActionCard {
                objectName: "quickToggle"
                symbol: sheet.banned ? "play.circle.fill" : "pause.circle.fill"
                tint: sheet.banned ? Palette.mint : Palette.amber
                title: sheet.banned ? "启用卡密" : "停用卡密"
                subtitle: sheet.banned ? "恢复验证，用户可继续使用" : "用户将无法继续通过验证"
                onClicked: sheet.command(sheet.card && CardPresentation.isBanned(sheet.card) ? CardCommand.Activate : CardCommand.Deactivate)
            }
            CardActionCard {
                objectName: "quickReset"
                symbol: "arrow.triangle.2.circlepath"
                tint: Palette.sky
                title: "重置机器码"
                subtitle: "下次验证会重新绑定新设备"
                onClicked: sheet.command(CardCommand.ResetHWID)
            }
            CardActionCard {
                objectName: "quickRemarks"
                symbol: "text.bubble.fill"
                tint: Palette.violet
                title: "修改备注"
                subtitle: "标记渠道或批次，留空即清空"
                onClicked: sheet.command(CardCommand.SetRemarks)
            }
            CardActionCard {
                objectName: "quickDelete"
                symbol: "trash.fill"
                tint: Palette.coral
                title: "删除卡密"
                subtitle: "不可恢复，请谨慎操作"
                destructive: true
                onClicked: sheet.command(CardCommand.Delete)
            }
        }

        AbstractButton {
            objectName: "quickDetail"
            Layout.fillWidth: true
            Layout.topMargin: 14
            topPadding: 12
            bottomPadding: 12
            opacity: down ? 0.75 : 1
            contentItem: Item {
                implicitHeight: detailRow.implicitHeight
                Row {
                    id: detailRow
                    anchors.centerIn: parent
                    spacing: 6
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "info.circle"
                        size: 12
                        weight: Font.DemiBold
                        color: Palette.textSecondary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "查看完整详情"
                        textFormat: Text.PlainText
                        color: Palette.textSecondary
                        font.pixelSize: 13
                        font.weight: Font.Medium
                    }
                }
            }
            background: Rectangle {
                radius: 14
                color: Palette.withOpacity(Palette.surfaceHigh, 0.7)
            }
            onClicked: sheet.detail()
        }
        Item { Layout.fillHeight: true }
    }
}
