import Vantrel
import QtQuick
import QtQuick.Layouts

// One toast of each style (three overlays stacked, since the app shows one toast at a time).
Item {
    width: 390
    height: 844

    ScreenBackground {}

    ToastCenter { id: success; hideDelay: 600000 }
    ToastCenter { id: info; hideDelay: 600000 }
    ToastCenter { id: failure; hideDelay: 600000 }

    ToastOverlay { anchors.fill: parent; center: success; topInset: 47 }
    ToastOverlay { anchors.fill: parent; center: info; topInset: 117 }
    ToastOverlay { anchors.fill: parent; center: failure; topInset: 187 }

    ScreenScaffold {
        anchors.fill: parent
        anchors.topMargin: 320
        title: "提示"
        subtitle: "成功 · 信息 · 错误"
        GlassCard {
            x: 20
            width: parent.width - 40
            Text {
                Layout.fillWidth: true
                text: "提示出现在屏幕上方，2.4 秒后自动消失；新的提示会立即替换当前提示。长文本最多显示三行。"
                color: Palette.textSecondary
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
    }

    Component.onCompleted: {
        success.show("登录成功，账号已保存", ToastStyle.Success)
        info.show("启用卡密成功，影响 3 张", ToastStyle.Info)
        failure.show("会话已过期，请重新登录。这是一条很长的错误提示，用来检查提示卡片最多显示三行文字，超出的部分会被截断并以省略号结尾，不会无限增高。再多写一些文字，确保它真的超过三行，从而看到末尾的省略号。", ToastStyle.Error)
    }
}
