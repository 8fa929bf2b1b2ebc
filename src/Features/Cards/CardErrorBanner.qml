import Vantrel
import QtQuick

// The error banner of a card form: shown while the form has an error, with its text.
Rectangle {
    id: banner

    property CardSheetForm form

    visible: form !== null && form.hasError
    implicitHeight: label.implicitHeight + 24
    radius: 12
    color: Palette.withOpacity(Palette.coral, 0.1)

    CaptionText {
        id: label
        objectName: "errorBannerText"
        anchors.fill: parent
        anchors.margins: 12
        text: banner.form ? banner.form.errorMessage : ""
        color: Palette.coral
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
