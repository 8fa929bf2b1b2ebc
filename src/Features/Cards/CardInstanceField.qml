import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// "目标实例": a spinner row until the instance list has arrived, then a field that opens the picker. A failed
// lookup stops the spinner; the sheet's banner says why.
ColumnLayout {
    id: field

    property CardSheetForm form

    signal pick()

    spacing: 7

    FieldLabel { text: "目标实例" }

    RowLayout {
        objectName: "instancesLoading"
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        visible: field.form === null || (field.form.instanceCount === 0 && !field.form.instancesFailed)
        spacing: 8
        ActivitySpinner {
            implicitWidth: 14
            implicitHeight: 14
            color: Palette.mint
        }
        CaptionText {
            text: "加载实例列表…"
            font.pixelSize: 12
        }
    }

    CaptionText {
        objectName: "instancesFailed"
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        visible: field.form !== null && field.form.instanceCount === 0 && field.form.instancesFailed
        text: "实例列表加载失败"
        font.pixelSize: 12
    }

    PickerField {
        objectName: "instanceField"
        Layout.fillWidth: true
        visible: field.form !== null && field.form.instanceCount > 0
        labelObjectName: "instanceLabel"
        label: field.form ? field.form.selectedInstanceLabel : ""
        chosen: field.form !== null && field.form.hasSelectedInstance
        // The card sheets' fields do not dim while pressed.
        opacity: 1
        onClicked: field.pick()
    }
}
