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
        Text {
            text: "加载实例列表…"
            textFormat: Text.PlainText
            color: Palette.textTertiary
            font.pixelSize: 12
            font.weight: Font.Medium
        }
    }

    Text {
        objectName: "instancesFailed"
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        visible: field.form !== null && field.form.instanceCount === 0 && field.form.instancesFailed
        text: "实例列表加载失败"
        textFormat: Text.PlainText
        color: Palette.textTertiary
        font.pixelSize: 12
        font.weight: Font.Medium
    }

    AbstractButton {
        objectName: "instanceField"
        Layout.fillWidth: true
        visible: field.form !== null && field.form.instanceCount > 0
        leftPadding: 14
        rightPadding: 14
        topPadding: 13
        bottomPadding: 13
        contentItem: RowLayout {
            Text {
                objectName: "instanceLabel"
                Layout.fillWidth: true
                text: field.form ? field.form.selectedInstanceLabel : ""
                textFormat: Text.PlainText
                color: field.form && field.form.hasSelectedInstance ? Palette.textPrimary : Palette.textTertiary
                font.pixelSize: 14
                elide: Text.ElideRight
            }
            SymbolImage {
                name: "chevron.up.chevron.down"
                size: 11
                color: Palette.textTertiary
            }
        }
        background: Rectangle {
            radius: 14
            color: Palette.backgroundLift
            border.width: 1
            border.color: Palette.stroke
        }
        onClicked: field.pick()
    }
}
