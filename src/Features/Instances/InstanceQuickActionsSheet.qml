import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The long-press menu of an instance card. It shows the instance it was opened with and reports each row;
// the screen closes it and acts.
SheetFrame {
    id: sheet

    property var instance: null
    readonly property bool inMaintenance: instance ? instance.maintenanceMode : false
    readonly property bool hasKey: instance ? instance.secretKey.length > 0 : false

    signal copyRequested(string text)
    signal editRequested()
    signal maintenanceRequested()
    signal deleteRequested()

    objectName: "instanceQuickActions"
    detentHeight: 500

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
                    objectName: "quickName"
                    Layout.fillWidth: true
                    text: sheet.instance ? sheet.instance.name : ""
                    color: Palette.textPrimary
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    StatusPill {
                        compact: true
                        text: sheet.inMaintenance ? "维护中" : "运行中"
                        color: sheet.inMaintenance ? Palette.amber : Palette.mint
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: sheet.instance ? sheet.instance.instanceID : ""
                        color: Palette.textTertiary
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        font.family: Typography.mono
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
                objectName: "quickCopyNumber"
                symbol: "number"
                tint: Palette.sky
                title: "复制实例号"
                subtitle: sheet.instance ? sheet.instance.instanceID : ""
                onClicked: sheet.copyRequested(sheet.instance.instanceID)
            }
            QuickActionRow {
                objectName: "quickCopyKey"
                visible: sheet.hasKey
                symbol: "key.fill"
                tint: Palette.mint
                title: "复制密钥"
                subtitle: "用于客户端对接的加密密钥"
                onClicked: sheet.copyRequested(sheet.instance.secretKey)
            }
            QuickActionRow {
                objectName: "quickEdit"
                symbol: "square.and.pencil"
                tint: Palette.violet
                title: "编辑实例"
                subtitle: "修改名称、版本、加密与更新说明"
                onClicked: sheet.editRequested()
            }
            QuickActionRow {
                objectName: "quickMaintenance"
                symbol: sheet.inMaintenance ? "play.circle.fill" : "pause.circle.fill"
                tint: Palette.amber
                title: sheet.inMaintenance ? "关闭维护模式" : "开启维护模式"
                subtitle: sheet.inMaintenance ? "恢复所有验证请求" : "验证请求返回维护提示"
                onClicked: sheet.maintenanceRequested()
            }
            QuickActionRow {
                objectName: "quickDelete"
                symbol: "trash.fill"
                tint: Palette.coral
                title: "删除实例"
                subtitle: "该实例下的卡密将无法继续验证"
                destructive: true
                onClicked: sheet.deleteRequested()
            }
        }
        Item { Layout.fillHeight: true }
    }
}
