import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// "生成卡密": the batch generation form. The batch goes through the screen's model; this sheet only
// fetches its instance list. Every opening starts from a fresh form.
CardFormSheet {
    id: sheet

    property alias model: form.model
    readonly property alias form: form

    sheetForm: form
    pickerObjectName: "generateInstancePicker"

    CardGenerateForm { id: form }

    CardSheetScaffold {
        anchors.fill: parent
        title: "生成卡密"
        trailingIcon: "arrow.clockwise"
        onCloseClicked: sheet.close()
        onTrailingClicked: form.loadInstances()

        Rectangle {
            objectName: "generatedCard"
            Layout.fillWidth: true
            visible: form.generated.length > 0
            implicitHeight: generatedColumn.implicitHeight + 28
            radius: 16
            color: Palette.withOpacity(Palette.mint, 0.08)
            border.width: 1
            border.color: Palette.withOpacity(Palette.mint, 0.3)

            ColumnLayout {
                id: generatedColumn
                anchors.fill: parent
                anchors.margins: 14
                spacing: 10
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        objectName: "generatedCount"
                        Layout.fillWidth: true
                        text: "本次生成 " + form.generated.length + " 张"
                        textFormat: Text.PlainText
                        color: Palette.mint
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    AbstractButton {
                        objectName: "copyGenerated"
                        Press.face: text
                        leftPadding: 9
                        rightPadding: 9
                        topPadding: 5
                        bottomPadding: 5
                        contentItem: Row {
                            spacing: 4
                            SymbolImage {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "doc.on.doc"
                                size: 10
                                color: Palette.mint
                            }
                            CaptionText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "复制"
                                color: Palette.mint
                            }
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: Palette.withOpacity(Palette.mint, 0.14)
                        }
                        onClicked: form.copyGenerated()
                    }
                }
                ListView {
                    objectName: "generatedKeys"
                    Layout.fillWidth: true
                    implicitHeight: Math.min(150, contentHeight)
                    clip: true
                    spacing: 4
                    model: form.generated
                    reuseItems: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    delegate: TextEdit {
                        required property string modelData
                        width: ListView.view.width
                        text: modelData
                        readOnly: true
                        selectByMouse: true
                        color: Palette.textSecondary
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        font.family: Typography.mono
                    }
                }
            }
        }

        CardErrorBanner {
            objectName: "generateError"
            Layout.fillWidth: true
            form: form
        }

        CardInstanceField {
            Layout.fillWidth: true
            form: form
            onPick: sheet.pickInstance()
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 7
                FieldLabel { text: "生成数量" }
                DarkTextField {
                    objectName: "amountField"
                    Layout.fillWidth: true
                    placeholder: "1"
                    keyboard: Qt.ImhDigitsOnly
                    text: form.amountText
                    onEdited: (text) => form.amountText = text
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 7
                FieldLabel { text: "前缀（可选）" }
                DarkTextField {
                    objectName: "prefixField"
                    Layout.fillWidth: true
                    placeholder: "VIP-"
                    text: form.prefix
                    onEdited: (text) => form.prefix = text
                }
            }
        }

        CardDurationPicker {
            Layout.fillWidth: true
            form: form
            selectedFill: Palette.accent
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 7
            FieldLabel { text: "解绑次数上限（留空=不限）" }
            DarkTextField {
                objectName: "unbindLimitField"
                Layout.fillWidth: true
                placeholder: "如 1"
                keyboard: Qt.ImhDigitsOnly
                text: form.unbindLimit
                onEdited: (text) => form.unbindLimit = text
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 7
            FieldLabel { text: "备注（可选）" }
            DarkTextField {
                objectName: "remarksField"
                Layout.fillWidth: true
                placeholder: "渠道 / 批次标记"
                text: form.remarks
                onEdited: (text) => form.remarks = text
            }
        }

        PrimaryActionButton {
            objectName: "generateButton"
            Layout.fillWidth: true
            title: form.isWorking ? "正在生成…" : "立即生成"
            icon: "wand.and.stars"
            tint: Palette.accent
            loading: form.isWorking
            enabled: form.canSubmit
            onClicked: form.generate()
        }
    }
}
