import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Switches one instance's maintenance mode, with the notice clients get meanwhile. Its texts follow the
// instance it was opened with; the screen owns the message and sends the switch.
SheetFrame {
    id: sheet

    property var instance: null
    property string message
    readonly property bool inMaintenance: instance ? instance.maintenanceMode : false

    signal messageEdited(string text)
    signal confirmed()

    objectName: "maintenanceSheet"
    detentHeight: 330
    grabberGap: 10
    background: Item {
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + radius
            radius: 14
            color: Palette.surface
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 18

        Text {
            textFormat: Text.PlainText
            objectName: "maintenanceTitle"
            Layout.fillWidth: true
            text: sheet.inMaintenance ? "关闭维护模式" : "开启维护模式"
            color: Palette.textPrimary
            font.pixelSize: 19
            font.weight: Font.DemiBold
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: "开启后该实例的所有验证请求会返回维护提示，卡密不会消耗时长。"
            color: Palette.textTertiary
            font.pixelSize: 12
            font.weight: Font.Medium
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 7
            FieldLabel { text: "维护提示文案（可选）" }
            DarkTextField {
                objectName: "maintenanceMessage"
                Layout.fillWidth: true
                placeholder: "例如：服务升级中，请稍后再试"
                text: sheet.message
                onEdited: (text) => sheet.messageEdited(text)
            }
        }
        PrimaryActionButton {
            objectName: "maintenanceConfirm"
            Layout.fillWidth: true
            title: sheet.inMaintenance ? "确认恢复运行" : "确认进入维护"
            icon: sheet.inMaintenance ? "play.fill" : "pause.fill"
            tint: sheet.inMaintenance ? Palette.mint : Palette.amber
            onClicked: sheet.confirmed()
        }
        GhostButton {
            objectName: "maintenanceCancel"
            Layout.alignment: Qt.AlignHCenter
            title: "取消"
            tint: Palette.textSecondary
            onClicked: sheet.close()
        }
        Item { Layout.fillHeight: true }
    }
}
