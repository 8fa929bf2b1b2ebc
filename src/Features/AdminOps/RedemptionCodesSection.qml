import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Redemption codes: the generation card, the state filter, then the listed codes.
OpsSectionList {
    id: root
    objectName: "redemptionSection"

    readonly property alias ops: ops
    sectionModel: ops
    loadingText: "正在加载兑换码…"

    RedemptionCodesSectionModel {
        id: ops
        reloadTick: root.reloadTick
        autoLoad: root.autoLoad
    }

    model: ops.codes

    header: OpsSectionHeader {
        list: root

        OpsHeaderCard {
            title: "批量生成兑换码"
            subtitle: "生成后自动复制全部兑换码"
            Row {
                spacing: 6
                Repeater {
                    model: [{ label: "月卡 (30天)", value: "monthly" }, { label: "季卡 (90天)", value: "quarterly" },
                            { label: "自定义天数", value: "custom" }]
                    OpsChip {
                        required property var modelData
                        objectName: "redemptionPlan-" + modelData.value
                        label: modelData.label
                        active: ops.plan === modelData.value
                        onClicked: ops.plan = modelData.value
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                OpsTextField {
                    objectName: "redemptionCount"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    placeholderText: "数量"
                    text: ops.countInput
                    onTextEdited: ops.countInput = text
                }
                OpsTextField {
                    objectName: "redemptionDays"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    visible: ops.plan === "custom"
                    placeholderText: "天数"
                    text: ops.customDays
                    onTextEdited: ops.customDays = text
                }
                OpsTextField {
                    objectName: "redemptionRemark"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 2
                    placeholderText: "备注(可选)"
                    text: ops.remark
                    onTextEdited: ops.remark = text
                }
            }
            OpsBtn {
                objectName: "redemptionGenerate"
                label: "立即生成并复制"
                enabled: !ops.generating
                onClicked: ops.generate()
            }
        }
        GlassCard {
            Layout.fillWidth: true
            Row {
                spacing: 6
                Repeater {
                    model: [{ label: "全部", value: "" }, { label: "未使用", value: "unused" }, { label: "已使用", value: "used" }]
                    OpsChip {
                        required property var modelData
                        objectName: "redemptionFilter-" + modelData.label
                        label: modelData.label
                        active: ops.statusFilter === modelData.value
                        onClicked: ops.statusFilter = modelData.value
                    }
                }
            }
        }
        Item { implicitHeight: 0 }
    }

    delegate: OpsRowCard {
        id: row
        required property int index
        required property string code
        required property bool used
        required property bool hasId
        required property bool deleting
        objectName: "redemptionRow"

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                Text {
                    objectName: "redemptionCode"
                    Layout.fillWidth: true
                    text: row.code
                    textFormat: Text.PlainText
                    color: Palette.textPrimary
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    font.family: Typography.mono
                    elide: Text.ElideRight
                }
                StatusPill {
                    text: row.used ? "已使用" : "未使用"
                    color: row.used ? Palette.textTertiary : Palette.positive
                }
            }
            Row {
                spacing: 8
                OpsBtn {
                    objectName: "redemptionCopy"
                    label: "复制"
                    onClicked: ops.copy(row.index)
                }
                OpsBtn {
                    objectName: "redemptionDelete"
                    visible: !row.used
                    enabled: row.hasId && !row.deleting
                    label: "删除"
                    danger: true
                    onClicked: ops.remove(row.index)
                }
            }
        }
    }
}
