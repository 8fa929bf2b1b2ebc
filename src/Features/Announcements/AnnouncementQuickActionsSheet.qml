import Vantrel
import QtQuick

// The long-press sheet of an announcement, for the screen state's actionTarget: edit, enable or disable,
// delete. Each row reports to the state, which closes the sheet and acts.
QuickActionSheet {
    id: sheet

    required property AnnouncementsScreenState screen
    readonly property bool active: shown ? shown.isActive : false

    objectName: "announcementQuickActions"
    detentHeight: 430
    target: screen.actionTarget
    onDismissed: screen.dismissActions()

    title: shown ? shown.title : ""
    titleSize: 16
    titleLines: 2
    statusText: active ? "已启用" : "已停用"
    statusColor: active ? Palette.mint : Palette.textTertiary
    caption: shown ? shown.softwareName : ""

    QuickActionRow {
        objectName: "quickEdit"
        symbol: "square.and.pencil"
        tint: Palette.violet
        title: "编辑公告"
        subtitle: "修改标题与正文内容"
        onClicked: sheet.screen.quickEdit()
    }
    QuickActionRow {
        objectName: "quickToggle"
        symbol: sheet.active ? "pause.circle.fill" : "play.circle.fill"
        tint: Palette.amber
        title: sheet.active ? "停用公告" : "启用公告"
        subtitle: sheet.active ? "客户端将不再收到该公告" : "立即推送到客户端"
        onClicked: sheet.screen.quickToggle()
    }
    QuickActionRow {
        objectName: "quickDelete"
        symbol: "trash.fill"
        tint: Palette.coral
        title: "删除公告"
        subtitle: "不可恢复"
        destructive: true
        onClicked: sheet.screen.quickDelete()
    }
}
