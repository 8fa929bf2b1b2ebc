import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A screen's scrolling column: its children stack 20 px in from either side, with 24 px of room after the
// last one (and `topInset` above the first).
Flickable {
    id: root

    default property alias content: column.data
    property alias spacing: column.spacing
    property real topInset: 0

    contentWidth: width
    contentHeight: column.implicitHeight + topInset + 24
    boundsBehavior: Flickable.DragOverBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        x: 20
        y: root.topInset
        width: root.width - 40
        spacing: 12
    }
}
