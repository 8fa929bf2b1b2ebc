import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// "时长类型": the six duration chips of a card form and, for a custom duration, its value and unit.
ColumnLayout {
    id: picker

    property CardSheetForm form
    /// The fill of the chosen chip (the generation sheet's accent, the import sheet's mint).
    property color selectedFill: Palette.accent

    readonly property var kinds: [CardDuration.Permanent, CardDuration.Month, CardDuration.Week,
                                  CardDuration.Day, CardDuration.Hour8, CardDuration.Custom]

    spacing: 8

    FieldLabel { text: "时长类型" }

    GridLayout {
        Layout.fillWidth: true
        columns: 3
        columnSpacing: 8
        rowSpacing: 8
        Repeater {
            model: picker.kinds
            AbstractButton {
                id: chip
                Press.face: text
                required property var modelData
                readonly property bool chosen: picker.form && picker.form.durationKind === modelData
                objectName: "durationChip" + modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                topPadding: 9
                bottomPadding: 9
                contentItem: CaptionText {
                    text: picker.form ? picker.form.durationLabel(chip.modelData) : ""
                    horizontalAlignment: Text.AlignHCenter
                    color: chip.chosen ? Palette.onPrimary : Palette.textSecondary
                }
                background: Rectangle {
                    radius: 12
                    color: chip.chosen ? picker.selectedFill : Palette.backgroundLift
                }
                onClicked: picker.form.durationKind = modelData
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: picker.form !== null && picker.form.durationKind === CardDuration.Custom
        spacing: 10
        DarkTextField {
            objectName: "customValueField"
            Layout.fillWidth: true
            placeholder: "数值"
            keyboard: Qt.ImhDigitsOnly
            text: picker.form ? picker.form.customValue : ""
            onEdited: (text) => picker.form.customValue = text
        }
        Rectangle {
            objectName: "customUnitPicker"
            implicitWidth: 120
            implicitHeight: 34
            radius: 9
            color: Palette.surfaceHigh
            Row {
                anchors.fill: parent
                anchors.margins: 2
                Repeater {
                    model: [{ unit: "hour", label: "小时" }, { unit: "day", label: "天" }]
                    AbstractButton {
                        id: segment
                        Press.face: text
                        required property var modelData
                        readonly property bool chosen: picker.form && picker.form.customUnit === modelData.unit
                        objectName: "customUnit-" + modelData.unit
                        width: (parent.width) / 2
                        height: parent.height
                        contentItem: Text {
                            text: segment.modelData.label
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: Palette.textPrimary
                            font.pixelSize: 13
                            font.weight: segment.chosen ? Font.DemiBold : Font.Normal
                        }
                        background: Rectangle {
                            radius: 7
                            color: segment.chosen ? Palette.surface : "transparent"
                        }
                        onClicked: picker.form.customUnit = modelData.unit
                    }
                }
            }
        }
    }
}
