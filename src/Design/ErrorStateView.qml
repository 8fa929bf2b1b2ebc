import Vantrel
import QtQuick
import QtQuick.Layouts

// What a screen shows when its first load failed: the error text and a retry button.
StateMessageFrame {
    id: root

    property string message

    signal retry()

    spacing: 14

    SymbolImage {
        Layout.alignment: Qt.AlignHCenter
        name: "exclamationmark.triangle.fill"
        size: 30
        color: Palette.amber
    }
    CaptionText {
        objectName: "errorMessage"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: root.message
        color: Palette.textSecondary
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
    GhostButton {
        objectName: "retryButton"
        Layout.alignment: Qt.AlignHCenter
        title: "重试"
        icon: "arrow.clockwise"
        tint: Palette.mint
        onClicked: root.retry()
    }
}
