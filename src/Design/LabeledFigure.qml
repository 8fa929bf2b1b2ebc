import Vantrel
import QtQuick
import QtQuick.Layouts

// A figure under its label, and optionally a line of detail under it (the amounts behind a percentage).
ColumnLayout {
    id: root

    property string label
    property string value
    property color tint: Palette.textPrimary
    property var detail: null
    /// The objectNames of the value and the detail, which the screen's tests look up.
    property alias valueName: valueText.objectName
    property alias detailName: detailText.objectName

    spacing: 2

    Text {
        text: root.label
        textFormat: Text.PlainText
        color: Palette.textTertiary
        font.pixelSize: 11
        font.weight: Font.Medium
    }
    Text {
        id: valueText
        text: root.value
        textFormat: Text.PlainText
        color: root.tint
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }
    Text {
        id: detailText
        visible: root.detail !== null
        text: root.detail !== null ? root.detail : ""
        textFormat: Text.PlainText
        color: Palette.textSecondary
        font.pixelSize: 10
        font.weight: Font.Medium
    }
}
