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

    // One figure: its label, its value and, for memory and disk, the amounts.
    component MonitorFigure: LabeledFigure {
        valueName: "monitorValue"
        detailName: "monitorDetail"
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

        ContentStateView {
            Layout.fillWidth: true
            model: ops
            namePrefix: "section"
            loadingText: "正在采集系统监控指标…"

            ColumnLayout {
                width: parent.width
                spacing: 12
                GlassCard {
                    objectName: "monitorResources"
                    Layout.fillWidth: true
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
                            MonitorFigure { label: "CPU"; value: ops.cpu }
                            Item { Layout.fillWidth: true }
                            MonitorFigure { label: "内存"; value: ops.ram; detail: ops.ramDetail }
                            Item { Layout.fillWidth: true }
                            MonitorFigure { label: "磁盘"; value: ops.disk; detail: ops.diskDetail }
                        }
                    }
                }
                GlassCard {
                    objectName: "monitorTables"
                    Layout.fillWidth: true
                    visible: ops.hasTables
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        SectionHeader {
                            Layout.fillWidth: true
                            title: "数据库表规模"
                        }
                        // A plain column: rows that come and go with each reply stay out of the layout engine.
                        Column {
                            Layout.fillWidth: true
                            spacing: 6
                            Repeater {
                                model: ops.tables
                                Item {
                                    required property string name
                                    required property string size
                                    objectName: "monitorTable"
                                    width: parent.width
                                    height: nameText.implicitHeight
                                    Text {
                                        id: nameText
                                        width: parent.width - sizeText.implicitWidth - 12
                                        text: name
                                        textFormat: Text.PlainText
                                        color: Palette.textSecondary
                                        font.pixelSize: 12
                                        font.weight: Font.Medium
                                        elide: Text.ElideRight
                                    }
                                    Text {
                                        id: sizeText
                                        anchors.right: parent.right
                                        text: size
                                        textFormat: Text.PlainText
                                        color: Palette.textPrimary
                                        font.pixelSize: 12
                                        font.weight: Font.Medium
                                        font.family: Typography.mono
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
