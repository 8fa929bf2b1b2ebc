import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The quick actions of one card (long press on a row), for the screen state's actionTarget. Each row
// reports to the state, which closes the sheet and acts.
QuickActionSheet {
    id: sheet

    required property CardsScreenState screen
    readonly property bool banned: shown ? CardPresentation.isBanned(shown) : false

    detentHeight: 560
    target: screen.actionTarget
    onDismissed: screen.clearActionTarget()

    titleObjectName: "quickKey"
    titleFits: true
    titleSize: 13
    title: shown ? shown.key : ""
    statusText: shown ? CardPresentation.statusLabel(shown) : ""
    statusColor: shown ? Palette[CardPresentation.statusColor(shown)] : Palette.positive
    caption: shown ? CardPresentation.softwareLabel(shown) : ""

    QuickActionRow {
        objectName: "quickCopy"
        symbol: "doc.on.doc"
        tint: Palette.mint
        title: "复制卡密"
        subtitle: "把这张卡密复制到剪贴板"
        onClicked: sheet.screen.quickCopy()
    }
    QuickActionRow {
        objectName: "quickToggle"
        symbol: sheet.banned ? "play.circle.fill" : "pause.circle.fill"
        tint: sheet.banned ? Palette.mint : Palette.amber
        title: sheet.banned ? "启用卡密" : "停用卡密"
        subtitle: sheet.banned ? "恢复验证，用户可继续使用" : "用户将无法继续通过验证"
        onClicked: sheet.screen.quickCommand(sheet.banned ? CardCommand.Activate : CardCommand.Deactivate)
    }
    QuickActionRow {
        objectName: "quickReset"
        symbol: "arrow.triangle.2.circlepath"
        tint: Palette.sky
        title: "重置机器码"
        subtitle: "下次验证会重新绑定新设备"
        onClicked: sheet.screen.quickCommand(CardCommand.ResetHWID)
    }
    QuickActionRow {
        objectName: "quickRemarks"
        symbol: "text.bubble.fill"
        tint: Palette.violet
        title: "修改备注"
        subtitle: "标记渠道或批次，留空即清空"
        onClicked: sheet.screen.quickCommand(CardCommand.SetRemarks)
    }
    QuickActionRow {
        objectName: "quickDelete"
        symbol: "trash.fill"
        tint: Palette.coral
        title: "删除卡密"
        subtitle: "不可恢复，请谨慎操作"
        destructive: true
        onClicked: sheet.screen.quickCommand(CardCommand.Delete)
    }

    footer: AbstractButton {
        objectName: "quickDetail"
        Press.face: text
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
                CaptionText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "查看完整详情"
                    color: Palette.textSecondary
                    font.pixelSize: 13
                }
            }
        }
        background: Rectangle {
            radius: 14
            color: Palette.withOpacity(Palette.surfaceHigh, 0.7)
        }
        onClicked: sheet.screen.quickDetail()
    }
}
