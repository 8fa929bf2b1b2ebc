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

    CaptionText {
        text: root.label
    }
    Text {
        id: valueText
        text: root.value
        textFormat: Text.PlainText
        color: root.tint
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }
    CaptionText {
        id: detailText
        visible: root.detail !== null
        text: root.detail !== null ? root.detail : ""
        color: Palette.textSecondary
        font.pixelSize: 10
    }
}
