import QtQuick

// The yardstick of the start-up benchmark: a bare window with one text, the size of the app's window.
Window {
    width: 390
    height: 844
    visible: true

    Text {
        anchors.centerIn: parent
        text: "Vantrel网络验证"
    }
}
