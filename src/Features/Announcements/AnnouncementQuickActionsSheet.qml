import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The long-press sheet of an announcement: edit, enable or disable, delete. It names the announcement it
// was opened with and reports each row; the screen closes it and acts.
SheetFrame {
    id: sheet

    property var announcement: null
    readonly property bool active: announcement ? announcement.isActive : false
    readonly property string softwareName: announcement ? announcement.softwareName : ""

    signal editRequested()
    signal toggleRequested()
    signal deleteRequested()

    objectName: "announcementQuickActions"
    detentHeight: 430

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
                Text {
                    textFormat: Text.PlainText
                    objectName: "quickTitle"
                    Layout.fillWidth: true
                    text: sheet.announcement ? sheet.announcement.title : ""
                    color: Palette.textPrimary
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    StatusPill {
                        compact: true
                        text: sheet.active ? "已启用" : "已停用"
                        color: sheet.active ? Palette.mint : Palette.textTertiary
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        visible: sheet.softwareName.length > 0
                        text: sheet.softwareName
                        color: Palette.textTertiary
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        maximumLineCount: 1
                        elide: Text.ElideRight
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
            QuickActionRow {
                objectName: "quickEdit"
                symbol: "square.and.pencil"
                tint: Palette.violet
                title: "编辑公告"
                subtitle: "修改标题与正文内容"
                onClicked: sheet.editRequested()
            }
            QuickActionRow {
                objectName: "quickToggle"
                symbol: sheet.active ? "pause.circle.fill" : "play.circle.fill"
                tint: Palette.amber
                title: sheet.active ? "停用公告" : "启用公告"
                subtitle: sheet.active ? "客户端将不再收到该公告" : "立即推送到客户端"
                onClicked: sheet.toggleRequested()
            }
            QuickActionRow {
                objectName: "quickDelete"
                symbol: "trash.fill"
                tint: Palette.coral
                title: "删除公告"
                subtitle: "不可恢复"
                destructive: true
                onClicked: sheet.deleteRequested()
            }
        }
        Item { Layout.fillHeight: true }
    }
}
