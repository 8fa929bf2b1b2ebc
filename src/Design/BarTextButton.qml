import Vantrel
import QtQuick
import QtQuick.Controls

// A text button of a sheet's navigation bar ("关闭", "取消"): secondary text, no background.
AbstractButton {
    id: control
    Press.face: control.text
    leftPadding: 10
    rightPadding: 10
    topPadding: 8
    bottomPadding: 8
    opacity: down ? 0.6 : 1
    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        color: Palette.textSecondary
        font.pixelSize: 16
    }
    background: null
}
