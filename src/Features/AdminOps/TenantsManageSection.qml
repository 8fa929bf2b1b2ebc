import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Tenants: the header card with the search, then up to 60 tenant cards, each with its settings panel.
OpsSectionList {
    id: root
    objectName: "tenantsSection"

    readonly property alias ops: ops
    sectionModel: ops
    loadingText: "正在拉取租户列表…"

    TenantsManageSectionModel {
        id: ops
        reloadTick: root.reloadTick
        autoLoad: root.autoLoad
    }

    model: ops.tenants

    header: OpsSectionHeader {
        list: root

        OpsHeaderCard {
            headingName: "tenantsHeader"
            title: ops.headerTitle
            subtitle: "调整订阅天数、封禁/解封、配额与密码重置"
            OpsSearchRow {
                section: ops
                fieldName: "tenantsSearch"
                placeholderText: "搜索用户名或用户 ID"
            }
        }
        Item { implicitHeight: 0 }
    }

    delegate: OpsRowCard {
        id: row
        required property int index
        required property string title
        required property string detail
        required property string pillText
        required property string pillKind
        required property bool active
        required property bool editing
        required property bool hasId
        required property bool adjusting
        required property bool banning
        required property bool savingQuotas
        required property bool resetting
        objectName: "tenantRow"

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    OpsRowTitle {
                        objectName: "tenantTitle"
                        text: row.title
                    }
                    OpsCaption {
                        objectName: "tenantDetail"
                        Layout.fillWidth: true
                        text: row.detail
                        elide: Text.ElideRight
                    }
                }
                StatusPill {
                    text: row.pillText
                    color: row.pillKind === "banned" ? Palette.negative
                          : row.pillKind === "active" ? Palette.positive : Palette.amber
                }
            }
            Flickable {
                Layout.fillWidth: true
                implicitHeight: buttons.implicitHeight
                contentWidth: buttons.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Row {
                    id: buttons
                    spacing: 6
                    OpsBtn {
                        objectName: "tenantPlus30"
                        label: "+30天"
                        enabled: row.hasId && !row.adjusting
                        onClicked: ops.adjustBy(row.index, 30)
                    }
                    OpsBtn {
                        objectName: "tenantPlus90"
                        label: "+90天"
                        enabled: row.hasId && !row.adjusting
                        onClicked: ops.adjustBy(row.index, 90)
                    }
                    OpsBtn {
                        objectName: "tenantBan"
                        enabled: row.hasId && !row.banning
                        label: row.active ? "封禁账号" : "解封账号"
                        danger: row.active
                        onClicked: ops.toggleBan(row.index)
                    }
                    OpsBtn {
                        objectName: "tenantSettings"
                        enabled: row.hasId
                        label: row.editing ? "收起设置" : "更多设置"
                        onClicked: ops.toggleSettings(row.index)
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: row.editing
                spacing: 8
                HairlineDivider { Layout.fillWidth: true }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    OpsTextField {
                        objectName: "tenantDaysField"
                        Layout.fillWidth: true
                        placeholderText: "增减天数(可负数)"
                        text: ops.customDaysInput
                        onTextEdited: ops.customDaysInput = text
                    }
                    OpsBtn {
                        objectName: "tenantAdjustDays"
                        label: "调整天数"
                        enabled: row.hasId && !row.adjusting
                        onClicked: ops.adjustCustom(row.index)
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    OpsTextField {
                        objectName: "tenantSoftwareLimit"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        placeholderText: "实例上限(0默认)"
                        text: ops.swLimitInput
                        onTextEdited: ops.swLimitInput = text
                    }
                    OpsTextField {
                        objectName: "tenantCardLimit"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        placeholderText: "日发卡(0默认)"
                        text: ops.cardLimitInput
                        onTextEdited: ops.cardLimitInput = text
                    }
                    OpsBtn {
                        objectName: "tenantSaveQuotas"
                        enabled: row.hasId && !row.savingQuotas
                        label: "保存配额"
                        onClicked: ops.saveQuotas(row.index)
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    OpsTextField {
                        objectName: "tenantNewPassword"
                        Layout.fillWidth: true
                        placeholderText: "重置新密码(≥8位)"
                        secure: true
                        text: ops.newPwInput
                        onTextEdited: ops.newPwInput = text
                    }
                    OpsBtn {
                        objectName: "tenantResetPassword"
                        enabled: row.hasId && !row.resetting
                        label: "重置密码"
                        danger: true
                        onClicked: ops.askReset(row.index)
                    }
                }
            }
        }
    }
}
