import Vantrel
import QtQuick
import QtQuick.Controls

// The frame of an operations-center section that lists rows: the section area's margins and scrolling,
// the section's loading view over the rows while a load runs, and no current row. A section sets
// `sectionModel` to its model, binds its own reloadTick and autoLoad into it, and gives its header, model and
// delegate (an OpsRowCard).
ListView {
    id: root

    property int reloadTick: 0
    /// False keeps the section from loading by itself (the screen renderer fills it instead).
    property bool autoLoad: true
    /// The section's model.
    property OpsSection sectionModel: null
    property string loadingText

    /// Keeps the header's top in place when it grows or shrinks (the view does not follow it).
    function keepHeaderTop() {
        if (contentY <= originY - topMargin + 1)
            toTop.restart()
    }

    /// Shows the list from its very top, the margin above the header included (positionViewAtBeginning stops
    /// at the header's edge).
    function showTop() {
        cancelFlick()
        contentY = originY - topMargin
    }

    // Once the header has its new height.
    Timer {
        id: toTop
        interval: 0
        onTriggered: root.positionViewAtBeginning()
    }

    leftMargin: 20
    rightMargin: 20
    topMargin: 10
    bottomMargin: 10
    spacing: 12
    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
    // No current row: a current row would take the focus from a field in the header whenever the rows
    // change (typing in the tenants' search left one letter in the field).
    currentIndex: -1
    keyNavigationEnabled: false

    OpsListLoading {
        list: root
        shown: root.sectionModel ? root.sectionModel.isLoading : true
        text: root.loadingText
    }

    ConfirmationAlert {
        confirmation: root.sectionModel?.confirmation ?? null
    }
}
