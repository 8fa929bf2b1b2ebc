import Vantrel
import QtQuick

// A section's loading view while a load runs: drawn in place of the rows, under the header as far as the
// header is on screen. The rows stay in the list beneath it (hidden), so a reload keeps the user's place.
LoadingStateView {
    id: root

    /// The section's list; the view is drawn over it, not in its content.
    property ListView list
    property bool shown: false

    parent: list
    x: list ? list.leftMargin : 0
    width: list ? list.width - list.leftMargin - list.rightMargin : 0
    y: list && list.headerItem ? Math.max(0, list.headerItem.y + list.headerItem.height - list.contentY) : 0
    z: 2
    visible: shown
}
