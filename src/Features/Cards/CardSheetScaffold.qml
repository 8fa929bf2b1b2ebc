import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// What the card form and detail sheets lay out inside their frame: the bar on top, then their content
// (this item's children) in a column that scrolls under it.
ColumnLayout {
    id: scaffold

    property alias title: bar.title
    property alias trailingIcon: bar.trailingIcon
    default property alias content: column.data

    signal closeClicked()
    signal trailingClicked()

    spacing: 0

    CardSheetBar {
        id: bar
        Layout.fillWidth: true
        Layout.leftMargin: -20
        Layout.rightMargin: -20
        onCloseClicked: scaffold.closeClicked()
        onTrailingClicked: scaffold.trailingClicked()
    }

    Flickable {
        id: scroller
        Layout.fillWidth: true
        Layout.fillHeight: true
        contentWidth: width
        contentHeight: column.implicitHeight + 60
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: column
            y: 20
            width: scroller.width
            spacing: 16
        }
    }
}
