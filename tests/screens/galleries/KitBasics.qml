import Vantrel
import QtQuick
import QtQuick.Layouts

// Containers, labels and statistics.
Item {
    id: page
    width: 390
    height: 844

    property string status: "unused"

    ScreenBackground {}

    ScreenScaffold {
        anchors.fill: parent
        anchors.topMargin: 47
        title: "组件库"
        subtitle: "容器 · 标签 · 统计 — 这一行很长很长很长很长很长很长很长很长很长很长"
        refreshAction: function () {}
        signOutAction: function () {}
        extraButton: Component {
            IconAction { icon: "plus"; tint: Palette.textPrimary }
        }

        Flickable {
            anchors.fill: parent
            contentHeight: column.implicitHeight + 40

            ColumnLayout {
                id: column
                width: parent.width
                spacing: 14

                ChipSelector {
                    Layout.fillWidth: true
                    items: ["all", "unused", "used", "expired", "banned"]
                    title: (s) => ({ all: "全部", unused: "未使用", used: "已使用", expired: "已过期", banned: "已封禁" })[s]
                    count: (s) => ({ all: 12840, unused: 0, used: 311, expired: 7, banned: 2 })[s]
                    selection: page.status
                    onActivated: (item) => page.status = item
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    spacing: 12

                    SectionHeader {
                        Layout.fillWidth: true
                        title: "今日概览"
                        subtitle: "数据每 5 分钟刷新"
                        trailing: Component { StatusPill { text: "运行中"; color: Palette.mint } }
                    }

                    GridLayout {
                        Layout.fillWidth: true
                        columns: 2
                        columnSpacing: 12
                        rowSpacing: 12
                        StatTile { Layout.fillWidth: true; Layout.preferredWidth: 1; value: "1,284"; label: "在线卡密"; icon: "dot.radiowaves.left.and.right"; tint: Palette.mint }
                        StatTile { Layout.fillWidth: true; Layout.preferredWidth: 1; value: "98765432109876"; label: "今日验证次数非常多的一个标签"; icon: "checkmark.shield.fill"; tint: Palette.sky }
                        StatTile { Layout.fillWidth: true; Layout.preferredWidth: 1; value: "37"; label: "封禁 IP"; icon: "network.slash"; tint: Palette.coral }
                        StatTile { Layout.fillWidth: true; Layout.preferredWidth: 1; value: "5"; label: "实例"; icon: "shippingbox.fill"; tint: Palette.amber }
                    }

                    HighlightStatCard {
                        Layout.fillWidth: true
                        title: "卡密总数"
                        value: "12,840"
                        unit: "张"
                        caption: "较昨日 +128"
                        icon: "key.fill"
                        tint: Palette.violet
                    }
                    HighlightStatCard {
                        Layout.fillWidth: true
                        title: "订阅剩余"
                        value: "29"
                        icon: "creditcard.fill"
                    }

                    GlassCard {
                        Layout.fillWidth: true
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            KeyValueRow { Layout.fillWidth: true; label: "卡密"; value: "VT-8K2M-QX9P-44LD"; mono: true }
                            HairlineDivider { Layout.fillWidth: true }
                            KeyValueRow { Layout.fillWidth: true; label: "实例"; value: "桌面客户端 Pro" }
                            HairlineDivider { Layout.fillWidth: true }
                            KeyValueRow { Layout.fillWidth: true; label: "备注"; value: "" }
                        }
                    }

                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        StatusPill { text: "未使用"; color: Palette.positive }
                        StatusPill { text: "已使用"; color: Palette.info }
                        StatusPill { text: "已过期"; color: Palette.caution }
                        StatusPill { text: "已封禁"; color: Palette.negative }
                        StatusPill { text: "全部"; color: Palette.textSecondary }
                        StatusPill { text: "必须更新"; color: Palette.coral; compact: true }
                    }
                }
            }
        }
    }
}
