import Vantrel
import QtQuick

// The footer of a section's list: its pager, 12 px under the rows, taking no room while it is hidden.
Item {
    id: root

    required property OpsSectionList list
    required property OpsPaging paging
    /// Whether the section has rows to page through now (not while it loads).
    property bool shown: true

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
        visible: root.shown && root.paging.shown
        paging: root.paging
    }
}
