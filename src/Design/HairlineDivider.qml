import Vantrel
import QtQuick

// A 1-point line as wide as its container.
Rectangle {
    implicitHeight: 1
    implicitWidth: parent ? parent.width : 0
    color: Palette.stroke
}
