import Vantrel
import QtQuick
import QtQuick.Controls

// The one-line input of the operations center: a plain rounded-border field, no return-key action. The
// section owns the text: bind `text` and write the section's state in onTextEdited. A `secure` field hides
// what is typed and keeps it from the keyboard's memory.
TextField {
    id: root

    property bool secure: false

    implicitHeight: 34
    leftPadding: 10
    rightPadding: 10
    topPadding: 7
    bottomPadding: 7
    color: Palette.textPrimary
    placeholderTextColor: Palette.textTertiary
    selectionColor: Palette.withOpacity(Palette.accent, 0.25)
    selectedTextColor: Palette.textPrimary
    font.pixelSize: 13
    echoMode: secure ? TextInput.Password : TextInput.Normal
    inputMethodHints: secure ? Qt.ImhSensitiveData | Qt.ImhHiddenText | Qt.ImhNoPredictiveText
                             : Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
    background: Rectangle {
        radius: 6
        color: Palette.backgroundLift
        border.width: 1
        border.color: root.activeFocus ? Palette.strokeStrong : Palette.stroke
    }
}
