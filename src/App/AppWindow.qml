import Vantrel
import QtQuick

// The one window of the app, phone-sized on a desktop.
Window {
    id: window

    width: 390
    height: 844
    visible: true
    color: Palette.canvas

    RootView {
        objectName: "rootView"
        anchors.fill: parent
    }
}
