import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// "导入卡密": check the pasted keys with the back end, then import them. The requests go through the
// screen's model; this sheet only fetches its instance list. Every opening starts from a fresh form.
CardFormSheet {
    id: sheet

    property alias model: form.model
    readonly property alias form: form

    sheetForm: form
    pickerObjectName: "importInstancePicker"

    CardImportForm {
        id: form
        onFinished: sheet.close()
    }

    CardSheetScaffold {
        anchors.fill: parent
        title: "导入卡密"
        onCloseClicked: sheet.close()

        CardErrorBanner {
            objectName: "importError"
            Layout.fillWidth: true
            form: form
        }

        CardInstanceField {
            Layout.fillWidth: true
            form: form
            onPick: sheet.pickInstance()
        }

        CardDurationPicker {
            Layout.fillWidth: true
            form: form
            selectedFill: Palette.mint
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 7
            FieldLabel { text: "卡密内容（换行 / 逗号 / 空格分隔）" }
            DarkTextField {
                objectName: "keysField"
                Layout.fillWidth: true
                Layout.minimumHeight: 140
                axis: Qt.Vertical
                placeholder: "KEY-001\nKEY-002"
                text: form.keysText
                onEdited: (text) => form.keysText = text
            }
        }

        Rectangle {
            objectName: "verdictBox"
            Layout.fillWidth: true
            visible: form.hasPreview
            implicitHeight: verdictRow.implicitHeight + 24
            radius: 12
            color: Palette.withOpacity(Palette.mint, 0.1)
            RowLayout {
                id: verdictRow
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8
                SymbolImage {
                    name: "checkmark.seal.fill"
                    size: 14
                    color: Palette.mint
                }
                CaptionText {
                    objectName: "verdictText"
                    Layout.fillWidth: true
                    text: form.previewText
                    color: Palette.textPrimary
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
        }

        PrimaryActionButton {
            objectName: "checkButton"
            Layout.fillWidth: true
            visible: !form.hasPreview
            title: form.isWorking ? "校验中…" : "校验卡密"
            icon: "checkmark.magnifyingglass"
            tint: Palette.accent
            loading: form.isWorking
            enabled: form.canSubmit
            onClicked: form.preview()
        }
        PrimaryActionButton {
            objectName: "importButton"
            Layout.fillWidth: true
            visible: form.hasPreview
            title: form.isWorking ? "导入中…" : "确认导入"
            icon: "square.and.arrow.down.fill"
            tint: Palette.accent
            loading: form.isWorking
            enabled: form.canSubmit
            onClicked: form.confirm()
        }
        GhostButton {
            objectName: "reEditButton"
            Layout.alignment: Qt.AlignHCenter
            visible: form.hasPreview
            title: "重新编辑"
            tint: Palette.textSecondary
            onClicked: form.reEdit()
        }
    }
}
