import Vantrel
import QtQuick
import QtQuick.Layouts

// The error at the top of a form: coral text (after an optional symbol) on a faint coral plate, wrapped
// onto as many lines as it needs. Shown only while `text` is not empty.
Rectangle {
    id: root

    property string text
    property string icon

    Layout.fillWidth: true
    visible: text.length > 0
    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: Palette.withOpacity(Palette.coral, 0.1)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        SymbolImage {
            visible: root.icon.length > 0
            name: root.icon
            size: 12
            weight: Font.Medium
            color: Palette.coral
        }
        CaptionText {
            objectName: "errorBannerText"
            Layout.fillWidth: true
            text: root.text
            color: Palette.coral
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }
}
