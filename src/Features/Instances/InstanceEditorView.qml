import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The form that creates an instance or edits one. Its rules and the save live in InstanceEditorModel; a
// save that succeeds shows its toast and closes the sheet, a refused one shows the back end's message here.
FormSheet {
    id: sheet

    property var instance: null
    property InstancesViewModel screenModel
    readonly property alias editor: editor

    objectName: "instanceEditor"
    title: editor.navigationTitle
    leadingTitle: "取消"
    formSpacing: 18

    InstanceEditorModel {
        id: editor
        screenModel: sheet.screenModel
        Component.onCompleted: instance = sheet.instance
        onFinished: sheet.close()
    }

    component StrategyChip: AbstractButton {
        id: chip
        Press.face: text
        property string value
        property string title
        property string symbol
        readonly property bool selected: editor.draft.strategy === value
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        leftPadding: 14
        rightPadding: 14
        topPadding: 10
        bottomPadding: 10
        opacity: down ? 0.7 : 1
        contentItem: Item {
            implicitWidth: chipRow.implicitWidth
            implicitHeight: chipRow.implicitHeight
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 6
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: chip.symbol
                    size: 11
                    weight: Font.DemiBold
                    color: chip.selected ? Palette.onPrimary : Palette.textSecondary
                }
                CaptionText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.title
                    color: chip.selected ? Palette.onPrimary : Palette.textSecondary
                    font.pixelSize: 12
                }
            }
        }
        background: Rectangle {
            radius: 13
            color: chip.selected ? Palette.accent : Palette.backgroundLift
        }
        onClicked: editor.draft.strategy = value
    }

    FormErrorBanner {
        objectName: "editorError"
        icon: "exclamationmark.circle.fill"
        text: editor.errorMessage
    }

    FormField {
        title: "实例名称"
        required: true
        DarkTextField {
            objectName: "editorName"
            Layout.fillWidth: true
            placeholder: "例如：Borvi"
            text: editor.draft.name
            onEdited: (text) => editor.draft.name = text
        }
    }
    FormField {
        title: "验证策略"
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            StrategyChip {
                objectName: "strategyGeneral"
                value: "general"
                title: "通用验证"
                symbol: "checkmark.shield.fill"
            }
            StrategyChip {
                objectName: "strategyFiles"
                value: "file_distribution"
                title: "文件分发"
                symbol: "arrow.down.doc.fill"
            }
        }
    }
    FormField {
        title: "版本号"
        DarkTextField {
            objectName: "editorVersion"
            Layout.fillWidth: true
            placeholder: "1.0.0"
            text: editor.draft.version
            onEdited: (text) => editor.draft.version = text
        }
    }
    FormField {
        title: "更新说明"
        DarkTextField {
            objectName: "editorUpdate"
            Layout.fillWidth: true
            axis: Qt.Vertical
            placeholder: "本次更新的内容（可选）"
            text: editor.draft.updateContent
            onEdited: (text) => editor.draft.updateContent = text
        }
    }

    Rectangle {
        objectName: "togglesCard"
        Layout.fillWidth: true
        implicitHeight: toggles.implicitHeight + 28
        radius: 18
        color: Palette.surface
        border.width: 1
        border.color: Palette.stroke
        ColumnLayout {
            id: toggles
            anchors.fill: parent
            anchors.margins: 14
            spacing: 0
            InstanceToggleRow {
                objectName: "encryptToggle"
                icon: "lock.fill"
                title: "开启加壳加密"
                subtitle: "下发文件使用自定义密钥加密"
                checked: editor.draft.encryptEnabled
                onToggled: (on) => editor.draft.encryptEnabled = on
            }
            DarkTextField {
                objectName: "editorKey"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 4
                visible: editor.draft.encryptEnabled
                placeholder: editor.keyPlaceholder
                text: editor.draft.encryptKey
                onEdited: (text) => editor.draft.encryptKey = text
            }
            HairlineDivider {
                Layout.fillWidth: true
                Layout.topMargin: 6
                Layout.bottomMargin: 6
            }
            InstanceToggleRow {
                objectName: "maintenanceToggle"
                icon: "pause.circle.fill"
                title: "维护模式"
                subtitle: "开启后所有验证请求返回维护提示"
                checked: editor.draft.maintenanceMode
                onToggled: (on) => editor.draft.maintenanceMode = on
            }
            DarkTextField {
                objectName: "editorMaintenanceMessage"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 4
                visible: editor.draft.maintenanceMode
                placeholder: "维护提示文案（可选）"
                text: editor.draft.maintenanceMessage
                onEdited: (text) => editor.draft.maintenanceMessage = text
            }
        }
    }

    PrimaryActionButton {
        objectName: "editorSave"
        Layout.fillWidth: true
        title: editor.saveTitle
        icon: "checkmark.circle.fill"
        tint: Palette.accent
        loading: editor.isSaving
        enabled: editor.canSave
        onClicked: editor.save()
    }
}
