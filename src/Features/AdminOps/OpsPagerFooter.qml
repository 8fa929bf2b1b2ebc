import Vantrel
import QtQuick

// The footer of a section's list: its section's pager, 12 px under the rows, taking no room while it is hidden
// (the rows are, or the pager has one page only).
Item {
    id: root

    required property OpsSectionList list
    readonly property OpsPaging paging: (list.sectionModel as OpsSearchSection)?.paging ?? null

    width: list.width - list.leftMargin - list.rightMargin
    implicitHeight: pager.visible ? pager.implicitHeight + 12 : 0

    // A new page is read from its top, as a new search is: the old scroll offset would open it in its middle.
    Connections {
        target: root.paging
        function onPageChanged() { root.list.showTop() }
    }

    OpsPagerBar {
        id: pager
        y: 12
        width: parent.width
        visible: root.list.showsRows && root.paging !== null && root.paging.shown
        paging: root.paging
    }
}
