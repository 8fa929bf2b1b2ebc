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

    // One switch per opening, however fast the taps come (the button still takes taps while the sheet slides away).
    property bool confirming: false
    function confirmOnce() {
        if (confirming)
            return
        confirming = true
        sheet.confirmed()
    }

    objectName: "maintenanceSheet"
    // 330, or what the content needs where the fonts set it taller: the cancel button is never cut off.
    detentHeight: Math.max(330, content.implicitHeight + 20)
    // The typed notice is lost if a stray tap above the sheet closed it: the cancel button and a swipe do.
    tapOutsideCloses: false
    // Padded 20 on every side, with its own grabber 8 below the top padding. The top padding is a strip of the
    // content (with the grabber in it), so a swipe from the sheet's top edge lands on an item and reaches the
    // frame's drag handler.
    showsGrabber: false
    bottomPadding: 20
    onAboutToShow: confirming = false
    fill: Palette.surface

    ColumnLayout {
        id: content
        anchors.fill: parent
        spacing: 18

        Item {
            Layout.fillWidth: true
            implicitHeight: 20 + 8 + 4
            Rectangle {
                objectName: "maintenanceGrabber"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 20 + 8
                width: 40
                height: 4
                radius: 2
                color: Palette.strokeStrong
            }
        }
        HeadingText {
            objectName: "maintenanceTitle"
            Layout.fillWidth: true
            text: sheet.inMaintenance ? "关闭维护模式" : "开启维护模式"
        }
        CaptionText {
            Layout.fillWidth: true
            text: "开启后该实例的所有验证请求会返回维护提示，卡密不会消耗时长。"
            font.pixelSize: 12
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
            onClicked: sheet.confirmOnce()
        }
        GhostButton {
            objectName: "maintenanceCancel"
            Layout.alignment: Qt.AlignLeft
            title: "取消"
            tint: Palette.textSecondary
            onClicked: sheet.close()
        }
        Item { Layout.fillHeight: true }
    }
}
