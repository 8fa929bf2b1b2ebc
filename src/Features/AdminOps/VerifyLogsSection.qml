import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Verification logs: counters, outcome and time chips, keyword search, then the rows in pages of 30.
OpsSectionList {
    id: root
    objectName: "verifyLogsSection"

    readonly property alias ops: ops
    sectionModel: ops
    loadingText: "正在拉取验证日志…"

    VerifyLogsSectionModel {
        id: ops
        reloadTick: root.reloadTick
        autoLoad: root.autoLoad
    }

    readonly property var chips: [
        { label: "全部", result: "" }, { label: "成功", result: "success" }, { label: "失败", result: "failed" },
        { label: "今日", range: "today" }, { label: "1小时", range: "1h" }, { label: "24小时", range: "24h" }
    ]

    component LogCounter: LabeledFigure {
        valueName: "logsCounter"
    }

    model: ops.logs

    header: OpsSectionHeader {
        list: root

        OpsHeaderCard {
            Layout.bottomMargin: 12
            title: "验证日志排障"
            subtitle: "实时查看卡密激活与校验被拒原因"
            contentSpacing: 10
            RowLayout {
                spacing: 14
                LogCounter { label: "总请求"; value: ops.statTotalText; tint: Palette.textPrimary }
                LogCounter { label: "通过"; value: ops.statSuccessText; tint: Palette.positive }
                LogCounter { label: "拒绝"; value: ops.statFailedText; tint: Palette.negative }
            }
            Flickable {
                Layout.fillWidth: true
                implicitHeight: chipRow.implicitHeight
                contentWidth: chipRow.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Row {
                    id: chipRow
                    spacing: 6
                    Repeater {
                        model: root.chips
                        OpsChip {
                            required property var modelData
                            required property int index
                            objectName: "logsChip" + index
                            label: modelData.label
                            active: modelData.range === undefined ? ops.resultFilter === modelData.result
                                                                  : ops.timeRange === modelData.range
                            onClicked: {
                                if (modelData.range === undefined)
                                    ops.resultFilter = modelData.result
                                else
                                    ops.timeRange = modelData.range
                            }
                        }
                    }
                }
            }
            OpsSearchRow {
                section: ops
                fieldName: "logsKeyword"
                buttonName: "logsSearch"
                placeholderText: "搜卡密/机器码/IP/原因"
            }
        }
    }

    delegate: OpsRowCard {
        id: row
        required property int index
        required property bool passed
        required property string outcomeLabel
        required property string softwareName
        required property string time
        required property string reason
        required property string keyLine
        objectName: "logRow"

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                StatusPill {
                    text: row.outcomeLabel
                    color: row.passed ? Palette.positive : Palette.negative
                }
                Text {
                    Layout.fillWidth: true
                    text: row.softwareName
                    textFormat: Text.PlainText
                    color: Palette.textPrimary
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
                Text {
                    text: row.time
                    textFormat: Text.PlainText
                    color: Palette.textTertiary
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    font.family: Typography.mono
                }
            }
            Text {
                Layout.fillWidth: true
                text: row.reason
                textFormat: Text.PlainText
                color: row.passed ? Palette.textSecondary : Palette.negative
                font.pixelSize: 12
                font.weight: Font.Medium
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    Layout.fillWidth: true
                    text: row.keyLine
                    textFormat: Text.PlainText
                    color: Palette.textTertiary
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    font.family: Typography.mono
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
                OpsBtn {
                    objectName: "logCopyIp"
                    label: "复制IP"
                    onClicked: ops.copyIp(row.index)
                }
            }
        }
    }

    footer: OpsPagerFooter {
        list: root
    }
}
