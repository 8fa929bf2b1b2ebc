import Vantrel
import QtQuick

// The error banner of the card forms.
Rectangle {
    id: banner

    property string text

    implicitHeight: label.implicitHeight + 24
    radius: 12
    color: Palette.withOpacity(Palette.coral, 0.1)

    Text {
        id: label
        objectName: "errorBannerText"
        anchors.fill: parent
        anchors.margins: 12
        text: banner.text
        textFormat: Text.PlainText
        color: Palette.coral
        font.pixelSize: 12
        font.weight: Font.Medium
        wrapMode: Text.Wrap
    }
}
