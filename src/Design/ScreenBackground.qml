import Vantrel
import QtQuick

// The screen colour behind a whole screen, edge to edge; each screen lays it behind its frame.
Rectangle {
    anchors.fill: parent
    color: Palette.canvas
}
