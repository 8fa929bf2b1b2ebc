import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// System monitor: the host's resources, then the database tables by name (a handful, so one card holds
// them). Only the center's reload button reloads it.
Flickable {
    id: root
    objectName: "monitorSection"

    property int reloadTick: 0
    property bool autoLoad: true
    readonly property alias ops: ops

    SystemMonitorSectionModel {
        id: ops
        reloadTick: root.reloadTick
        autoLoad: root.autoLoad
    }

    contentWidth: width
    contentHeight: column.implicitHeight + 20
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        x: 20
        y: 10
        width: root.width - 40
        spacing: 12

        LoadingStateView {
            Layout.fillWidth: true
            visible: ops.loading
            text: "正在采集系统监控指标…"
        }
        GlassCard {
            objectName: "monitorResources"
            Layout.fillWidth: true
            visible: !ops.loading
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                SectionHeader {
                    Layout.fillWidth: true
                    title: "主机与进程资源"
                    subtitle: ops.uptime
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Repeater {
                        model: [
                            { label: "CPU", value: ops.cpu, detail: "" },
                            { label: "内存", value: ops.ram, detail: ops.ramDetail },
                            { label: "磁盘", value: ops.disk, detail: ops.diskDetail }
                        ]
                        RowLayout {
                            required property var modelData
                            required property int index
                            Layout.fillWidth: index > 0
                            spacing: 0
                            Item { Layout.fillWidth: true; visible: index > 0 }
                            ColumnLayout {
                                spacing: 2
                                Text {
                                    text: modelData.label
                                    color: Palette.textTertiary
                                    font.pixelSize: 11
                                    font.weight: Font.Medium
                                }
                                Text {
                                    objectName: "monitorValue"
                                    text: modelData.value
                                    color: Palette.textPrimary
                                    font.pixelSize: 18
                                    font.weight: Font.DemiBold
                                }
                                Text {
                                    objectName: "monitorDetail"
                                    visible: index > 0
                                    text: modelData.detail
                                    color: Palette.textSecondary
                                    font.pixelSize: 10
                                    font.weight: Font.Medium
                                }
                            }
                        }
                    }
                }
            }
        }
        GlassCard {
            objectName: "monitorTables"
            Layout.fillWidth: true
            visible: !ops.loading && ops.hasTables
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                SectionHeader {
                    Layout.fillWidth: true
                    title: "数据库表规模"
                }
                Repeater {
                    model: ops.tables
                    RowLayout {
                        required property string name
                        required property string size
                        objectName: "monitorTable"
                        Layout.fillWidth: true
                        Text {
                            Layout.fillWidth: true
                            text: name
                            color: Palette.textSecondary
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            elide: Text.ElideRight
                        }
                        Text {
                            text: size
                            color: Palette.textPrimary
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            font.family: "monospace"
                        }
                    }
                }
            }
        }
    }
}
