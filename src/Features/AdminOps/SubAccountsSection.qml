import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Sub-accounts: the header card with the create form, then one card per sub-account.
OpsSectionList {
    id: root
    objectName: "subAccountsSection"

    readonly property alias ops: ops
    sectionModel: ops
    loadingText: "正在加载子账号…"

    SubAccountsSectionModel {
        id: ops
        reloadTick: root.reloadTick
        autoLoad: root.autoLoad
    }

    model: ops.items

    header: OpsSectionHeader {
        list: root

        GlassCard {
            Layout.fillWidth: true
            Layout.bottomMargin: 12

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    SectionHeader {
                        objectName: "subAccountsHeader"
                        Layout.fillWidth: true
                        title: ops.headerTitle
                        subtitle: "每个主账号最多可创建 3 个子代理"
                    }
                    OpsBtn {
                        objectName: "subAccountsToggleCreate"
                        label: ops.showCreate ? "收起" : "+ 新建子账号"
                        onClicked: ops.toggleCreate()
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    visible: ops.showCreate
                    spacing: 10

                    OpsTextField {
                        objectName: "subAccountUsername"
                        Layout.fillWidth: true
                        placeholderText: "子账号用户名"
                        text: ops.username
                        onTextEdited: ops.username = text
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        OpsTextField {
                            objectName: "subAccountEmail"
                            Layout.fillWidth: true
                            placeholderText: "邮箱"
                            text: ops.email
                            onTextEdited: ops.email = text
                        }
                        OpsBtn {
                            objectName: "subAccountSendCode"
                            label: "发验证码"
                            enabled: !ops.sendingCode
                            onClicked: ops.sendCode()
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        OpsTextField {
                            objectName: "subAccountCode"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            placeholderText: "邮箱验证码"
                            text: ops.code
                            onTextEdited: ops.code = text
                        }
                        OpsTextField {
                            objectName: "subAccountPassword"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            placeholderText: "登录密码"
                            secure: true
                            text: ops.password
                            onTextEdited: ops.password = text
                        }
                    }
                    OpsCaption {
                        text: "授权实例"
                    }
                    Flickable {
                        Layout.fillWidth: true
                        implicitHeight: instanceRow.implicitHeight
                        contentWidth: instanceRow.implicitWidth
                        flickableDirection: Flickable.HorizontalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        Row {
                            id: instanceRow
                            spacing: 6
                            Repeater {
                                model: ops.instances
                                OpsChip {
                                    required property int index
                                    required property string name
                                    required property bool selected
                                    required property bool hasId
                                    objectName: "subAccountInstance" + index
                                    enabled: hasId
                                    opacity: enabled ? 1 : 0.45
                                    label: name
                                    active: selected
                                    onClicked: ops.toggleInstance(index)
                                }
                            }
                        }
                    }
                    OpsCaption {
                        text: "操作权限"
                    }
                    Flickable {
                        Layout.fillWidth: true
                        implicitHeight: permRow.implicitHeight
                        contentWidth: permRow.implicitWidth
                        flickableDirection: Flickable.HorizontalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        Row {
                            id: permRow
                            spacing: 6
                            Repeater {
                                model: ops.permissions
                                OpsChip {
                                    required property var modelData
                                    objectName: "subAccountPerm-" + modelData.key
                                    label: modelData.label
                                    active: modelData.active
                                    onClicked: ops.togglePermission(modelData.key)
                                }
                            }
                        }
                    }
                    OpsBtn {
                        objectName: "subAccountCreate"
                        label: "确认创建子账号"
                        enabled: !ops.creating
                        onClicked: ops.create()
                    }
                }
            }
        }
    }

    delegate: OpsRowCard {
        id: row
        required property int index
        required property string title
        required property string statusText
        required property string toggleLabel
        required property bool active
        required property bool hasId
        required property bool switching
        required property bool deleting
        objectName: "subAccountRow"

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                OpsRowTitle {
                    objectName: "subAccountTitle"
                    text: row.title
                }
                StatusPill {
                    text: row.statusText
                    color: row.active ? Palette.positive : Palette.negative
                }
            }
            RowLayout {
                spacing: 8
                OpsBtn {
                    objectName: "subAccountToggle"
                    label: row.toggleLabel
                    enabled: row.hasId && !row.switching
                    onClicked: ops.toggleActive(row.index)
                }
                OpsBtn {
                    objectName: "subAccountDelete"
                    label: "删除子账号"
                    enabled: row.hasId && !row.deleting
                    danger: true
                    onClicked: ops.askDelete(row.index)
                }
            }
        }
    }
}
