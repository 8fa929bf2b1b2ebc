import Vantrel
import QtQuick

// A thin scroll indicator for a Flickable, drawn without Qt Quick Controls: shown while the content moves
// and only when it is taller than the view, then fading out. It goes beside the Flickable, in a parent that
// the Flickable fills.
Rectangle {
    id: bar

    required property Flickable flickable

    readonly property bool scrollable: flickable.visibleArea.heightRatio < 1

    x: flickable.width - width - 2
    y: flickable.visibleArea.yPosition * flickable.height
    z: 1
    width: 3
    height: Math.max(12, flickable.visibleArea.heightRatio * flickable.height)
    radius: width / 2
    color: Palette.textTertiary
    visible: scrollable
    opacity: flickable.moving ? 0.8 : 0
    Behavior on opacity { NumberAnimation { duration: 250 } }
}
