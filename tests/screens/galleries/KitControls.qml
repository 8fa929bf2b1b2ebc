import Vantrel
import QtQuick
import QtQuick.Layouts

// Buttons, switches and fields.
Item {
    width: 390
    height: 844

    ScreenBackground {}

    ScreenScaffold {
        anchors.fill: parent
        anchors.topMargin: 47
        title: "按钮与输入"

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            spacing: 12

            PrimaryActionButton { Layout.fillWidth: true; title: "进入控制台"; icon: "arrow.right.circle.fill" }
            PrimaryActionButton { Layout.fillWidth: true; title: "正在登录…"; icon: "arrow.right.circle.fill"; loading: true }
            PrimaryActionButton { Layout.fillWidth: true; title: "立即下载更新"; icon: "arrow.down.circle.fill"; enabled: false }
            PrimaryActionButton { Layout.fillWidth: true; title: "删除"; tint: Palette.coral }

            RowLayout {
                spacing: 10
                GhostButton { title: "重试"; icon: "arrow.clockwise"; tint: Palette.mint }
                GhostButton { title: "复制"; icon: "doc.on.doc"; tint: Palette.sky }
                GhostButton { title: "无图标"; tint: Palette.textSecondary }
            }
            RowLayout {
                spacing: 10
                IconAction { icon: "arrow.clockwise"; tint: Palette.textPrimary }
                IconAction { icon: "rectangle.portrait.and.arrow.right"; tint: Palette.coral }
                IconAction { icon: "magnifyingglass"; tint: Palette.textSecondary }
                IconAction { icon: "checklist"; tint: Palette.textSecondary }
                IconAction { icon: "plus"; tint: Palette.mint }
                IconAction { icon: "trash.fill"; tint: Palette.coral }
            }
            RowLayout {
                spacing: 14
                TintedSwitch { checked: false }
                TintedSwitch { checked: true }
                TintedSwitch { checked: false; tint: Palette.accent }
                TintedSwitch { checked: true; tint: Palette.accent }
            }

            FieldLabel { text: "管理员账号" }
            DarkTextField { Layout.fillWidth: true; placeholder: "请输入账号" }
            FieldLabel { text: "登录密码" }
            DarkTextField { Layout.fillWidth: true; placeholder: "请输入密码"; text: "secret-pass"; secure: true }
            FieldLabel { text: "更新说明" }
            DarkTextField {
                Layout.fillWidth: true
                placeholder: "多行输入"
                axis: Qt.Vertical
                text: "第一行：修复若干问题\n第二行：提升验证速度\nThird line with Latin text\n第四行"
            }
            DarkTextField { Layout.fillWidth: true; placeholder: "三行起步"; axis: Qt.Vertical }
            Item { Layout.fillHeight: true }
        }
    }
}
