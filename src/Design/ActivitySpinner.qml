import Vantrel
import QtQuick

// The circular activity spinner: eight fading ticks turning in steps.
Item {
    id: root

    property color color: Palette.textSecondary
    property bool running: visible

    implicitWidth: 20
    implicitHeight: 20

    Item {
        id: wheel
        anchors.centerIn: parent
        width: Math.min(root.width, root.height)
        height: width

        // The ticks are made only while the spinner shows: most spinners wait hidden in their screens.
        Repeater {
            model: root.visible ? 8 : 0
            Rectangle {
                required property int index
                x: wheel.width / 2 - width / 2
                y: 0
                width: Math.max(2, wheel.width * 0.12)
                height: wheel.height * 0.3
                radius: width / 2
                color: root.color
                opacity: 0.25 + 0.75 * (index / 7)
                transform: Rotation {
                    origin.x: width / 2
                    origin.y: wheel.height / 2
                    angle: index * 45
                }
            }
        }

        NumberAnimation on rotation {
            running: root.running
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
}
