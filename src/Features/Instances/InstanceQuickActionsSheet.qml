import Vantrel
import QtQuick

// The long-press menu of an instance card, for the screen state's actionTarget. Each row reports to the
// state, which closes the sheet and acts.
QuickActionSheet {
    id: sheet

    required property InstancesScreenState screen
    readonly property bool inMaintenance: shown ? shown.maintenanceMode : false
    readonly property bool hasKey: shown ? shown.secretKey.length > 0 : false

    objectName: "instanceQuickActions"
    detentHeight: 500
    target: screen.actionTarget
    onDismissed: screen.dismissActions()

    titleObjectName: "quickName"
    title: shown ? shown.name : ""
    statusText: inMaintenance ? "维护中" : "运行中"
    statusColor: inMaintenance ? Palette.amber : Palette.mint
    caption: shown ? shown.instanceID : ""
    captionMono: true

    QuickActionRow {
        objectName: "quickCopyNumber"
        symbol: "number"
        tint: Palette.sky
        title: "复制实例号"
        subtitle: sheet.shown ? sheet.shown.instanceID : ""
        onClicked: sheet.screen.quickCopy(sheet.shown.instanceID)
    }
    QuickActionRow {
        objectName: "quickCopyKey"
        visible: sheet.hasKey
        symbol: "key.fill"
        tint: Palette.mint
        title: "复制密钥"
        subtitle: "用于客户端对接的加密密钥"
        onClicked: sheet.screen.quickCopy(sheet.shown.secretKey)
    }
    QuickActionRow {
        objectName: "quickEdit"
        symbol: "square.and.pencil"
        tint: Palette.violet
        title: "编辑实例"
        subtitle: "修改名称、版本、加密与更新说明"
        onClicked: sheet.screen.quickEdit()
    }
    QuickActionRow {
        objectName: "quickMaintenance"
        symbol: sheet.inMaintenance ? "play.circle.fill" : "pause.circle.fill"
        tint: Palette.amber
        title: sheet.inMaintenance ? "关闭维护模式" : "开启维护模式"
        subtitle: sheet.inMaintenance ? "恢复所有验证请求" : "验证请求返回维护提示"
        onClicked: sheet.screen.quickMaintenance()
    }
    QuickActionRow {
        objectName: "quickDelete"
        symbol: "trash.fill"
        tint: Palette.coral
        title: "删除实例"
        subtitle: "该实例下的卡密将无法继续验证"
        destructive: true
        onClicked: sheet.screen.quickDelete()
    }
}
