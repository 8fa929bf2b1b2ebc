import Vantrel
import QtQuick
import QtQuick.Controls

// The frame of an operations-center section that lists rows: the section area's margins and scrolling, the
// section's states (its loading view, and its empty note where it has one) in place of the rows under the
// header, its confirmation's alert, and no current row. A section sets `sectionModel` to its model, binds its
// own reloadTick and autoLoad into it, and gives its header, model and delegate (an OpsRowCard).
ListView {
    id: root

    property int reloadTick: 0
    /// False keeps the section from loading by itself (the screen renderer fills it instead).
    property bool autoLoad: true
    /// The section's model.
    property OpsSection sectionModel: null
    property string loadingText
    /// The note of a section whose model says when it has nothing to list.
    property string emptyText
    /// Whether the rows show (not while a load runs).
    readonly property bool showsRows: states.showsContent

    /// Whether the list was left at its very top. Read where the user's scrolling ends, not when the header
    /// changes: by then the header's new height has already moved the list's origin.
    property bool atTop: true

    /// Keeps the header's top in place when it grows or shrinks (the view does not follow it).
    function keepHeaderTop() {
        if (atTop)
            toTop.restart()
    }

    /// Shows the list from its very top, the margin above the header included (positionViewAtBeginning stops
    /// at the header's edge).
    function showTop() {
        cancelFlick()
        contentY = originY - topMargin
        atTop = true
    }

    onMovementEnded: atTop = contentY <= originY - topMargin + 1

    // Once the header has its new height.
    Timer {
        id: toTop
        interval: 0
        onTriggered: root.showTop()
    }

    leftMargin: 20
    rightMargin: 20
    topMargin: 10
    // Room under the header for the empty note, which stands outside the list's content.
    bottomMargin: 10 + (states.contentState === LoadableViewModel.Empty ? states.height : 0)
    spacing: 12
    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
    // No current row: a current row would take the focus from a field in the header whenever the rows
    // change (typing in the tenants' search left one letter in the field).
    currentIndex: -1
    keyNavigationEnabled: false

    // Drawn over the list under the header, as far as the header is on screen: the rows stay in the list
    // beneath it (hidden while a load runs), so a reload keeps the user's place.
    ContentStateView {
        id: states
        objectName: "sectionStates"
        parent: root
        model: root.sectionModel
        namePrefix: "section"
        loadingText: root.loadingText
        emptyTitle: root.emptyText
        emptyAsNote: true
        x: root.leftMargin
        width: root.width - root.leftMargin - root.rightMargin
        height: implicitHeight
        y: root.headerItem ? Math.max(0, root.headerItem.y + root.headerItem.height - root.contentY) : 0
        z: 2
    }

    ConfirmationAlert {
        confirmation: root.sectionModel?.confirmation ?? null
    }
}
