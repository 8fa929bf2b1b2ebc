import Vantrel
import QtQuick
import QtQuick.Controls

// An on/off switch without a label, its track filled with `tint` while on. The owner holds the state:
// bind `checked` and write it back in onToggled. While on, the knob takes `onPrimary`: in the dark scheme the
// tints are light (the accent is near-white), and a white knob would vanish into the track.
Switch {
    id: root
    Press.face: ""

    property color tint: Palette.mint

    padding: 0
    spacing: 0
    implicitWidth: 51
    implicitHeight: 31
    indicator: Rectangle {
        objectName: "switchTrack"
        implicitWidth: 51
        implicitHeight: 31
        radius: height / 2
        color: root.checked ? root.tint : Palette.surfaceHigh
        border.width: root.checked ? 0 : 1
        border.color: Palette.stroke
        Behavior on color { ColorAnimation { duration: 150 } }

        Rectangle {
            objectName: "switchKnob"
            x: root.checked ? parent.width - width - 2 : 2
            anchors.verticalCenter: parent.verticalCenter
            width: 27
            height: 27
            radius: height / 2
            color: root.checked ? Palette.onPrimary : "white"
            border.width: 0.5
            border.color: Qt.rgba(0, 0, 0, 0.08)
            Behavior on color { ColorAnimation { duration: 150 } }
            Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        }
    }
    contentItem: null
}
