import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The form that publishes an announcement or changes one: title, HTML body, the instance it goes to, and
// whether it is enabled at once. It fetches its instance choices itself; the save goes to the screen model.
FormSheet {
    id: sheet

    property var announcement: null
    property var draft: null
    property AnnouncementsViewModel screenModel
    readonly property alias editor: editor

    objectName: "announcementEditor"
    title: editor.navigationTitle
    leadingTitle: "取消"
    formSpacing: 16

    AnnouncementEditorModel {
        id: editor
        screenModel: sheet.screenModel
        Component.onCompleted: {
            announcement = sheet.announcement
            if (sheet.draft)
                setDraft(sheet.draft)
            loadInstances()
        }
        onFinished: sheet.close()
    }

    FormErrorBanner {
        objectName: "editorError"
        text: editor.errorMessage
    }

    FormField {
        title: "标题"
        required: true
        DarkTextField {
            objectName: "editorTitle"
            Layout.fillWidth: true
            placeholder: "公告标题"
            text: editor.title
            onEdited: (text) => editor.title = text
        }
    }
    FormField {
        title: "正文（支持 HTML）"
        required: true
        DarkTextField {
            objectName: "editorContent"
            Layout.fillWidth: true
            Layout.minimumHeight: 150
            axis: Qt.Vertical
            placeholder: "公告内容，可使用 <p>、<br>、<strong> 等标签排版"
            text: editor.content
            onEdited: (text) => editor.content = text
        }
        CaptionText {
            Layout.fillWidth: true
            text: "保留原有标签可以维持换行与加粗等格式；删除标签会变成一段纯文本。"
            font.pixelSize: 10
            wrapMode: Text.Wrap
        }
    }
    FormField {
        title: "关联实例"
        required: true
        PickerField {
            objectName: "editorInstance"
            Layout.fillWidth: true
            labelObjectName: "editorInstanceName"
            label: editor.selectedInstanceName
            chosen: editor.hasInstance
            onClicked: picker.presented = true
        }
    }

    Rectangle {
        objectName: "enableCard"
        Layout.fillWidth: true
        implicitHeight: enableRow.implicitHeight + 28
        radius: 16
        color: Palette.surface
        border.width: 1
        border.color: Palette.stroke
        RowLayout {
            id: enableRow
            anchors.fill: parent
            anchors.margins: 14
            spacing: 12
            SymbolImage {
                name: editor.isActive ? "checkmark.seal.fill" : "pause.circle"
                size: 15
                color: editor.isActive ? Palette.mint : Palette.textTertiary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                CaptionText {
                    text: "立即启用"
                    color: Palette.textPrimary
                    font.pixelSize: 13
                }
                CaptionText {
                    Layout.fillWidth: true
                    text: "启用后客户端会立刻收到该公告"
                    font.pixelSize: 10
                    wrapMode: Text.Wrap
                }
            }
            TintedSwitch {
                objectName: "enableSwitch"
                tint: Palette.accent
                checked: editor.isActive
                onToggled: editor.isActive = checked
            }
        }
    }

    PrimaryActionButton {
        objectName: "editorSubmit"
        Layout.fillWidth: true
        title: editor.submitTitle
        icon: "paperplane.fill"
        tint: Palette.accent
        loading: editor.isSaving
        enabled: editor.canSubmit
        onClicked: editor.submit()
    }

    InstanceSelectionSheet {
        id: picker
        objectName: "announcementInstancePicker"
        title: "关联实例"
        instances: editor.instances
        selectedID: editor.softwareID === undefined ? null : editor.softwareID
        allowsNone: false
        onSelect: (id) => editor.softwareID = id
        onClosed: presented = false
    }
}
