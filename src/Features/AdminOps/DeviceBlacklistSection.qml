import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Device blacklist: the header card with the add form, then one card per entry.
OpsSectionList {
    id: root
    objectName: "blacklistSection"

    readonly property alias ops: ops
    sectionModel: ops
    loadingText: "正在加载全局设备黑名单…"

    DeviceBlacklistSectionModel {
        id: ops
        reloadTick: root.reloadTick
        autoLoad: root.autoLoad
    }

    model: ops.items

    header: OpsSectionHeader {
        list: root

        OpsHeaderCard {
            headingName: "blacklistHeader"
            title: ops.headerTitle
            subtitle: "封禁恶意注册或撞库设备指纹"
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                OpsTextField {
                    objectName: "blacklistFingerprint"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 3
                    placeholderText: "设备指纹 device_fp"
                    text: ops.fpInput
                    onTextEdited: ops.fpInput = text
                }
                OpsTextField {
                    objectName: "blacklistReason"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 2
                    placeholderText: "原因"
                    text: ops.reasonInput
                    onTextEdited: ops.reasonInput = text
                }
                OpsBtn {
                    objectName: "blacklistAdd"
                    label: "封禁"
                    enabled: !ops.adding
                    onClicked: ops.add()
                }
            }
        }
        Item { implicitHeight: 0 }
    }

    delegate: OpsRowCard {
        id: row
        required property int index
        required property string fingerprint
        required property string reasonLine
        required property bool hasId
        required property bool removing
        objectName: "blacklistRow"

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "blacklistFp"
                    Layout.fillWidth: true
                    text: row.fingerprint
                    textFormat: Text.PlainText
                    color: Palette.textPrimary
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    font.family: Typography.mono
                    elide: Text.ElideMiddle
                }
                OpsCaption {
                    Layout.fillWidth: true
                    text: row.reasonLine
                    elide: Text.ElideRight
                }
            }
            OpsBtn {
                objectName: "blacklistRemove"
                label: "移除"
                enabled: row.hasId && !row.removing
                danger: true
                onClicked: ops.remove(row.index)
            }
        }
    }
}
