import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The one bottom sheet of the app: a fixed-height panel on the canvas colour with its own grabber,
// padded 20 left and right and 24 at the bottom; a swipe down (or, unless `tapOutsideCloses` is false, a tap
// on the dimmed screen) closes it unless `interactiveDismiss` is false. `detentHeight` 0 makes a full-height
// sheet; `showsGrabber` false leaves the grabber out (a form sheet draws its own bar).
//
// Presenting: bind `presented` to the screen's state, and clear that state in onClosed. The frame
// never writes `presented`, so the binding survives every way of closing.
Popup {
    id: sheet

    property bool presented: false
    property real detentHeight: 400
    property bool interactiveDismiss: true
    property bool tapOutsideCloses: true
    property real grabberGap: 20
    property bool showsGrabber: true
    /// The sheet's own colour.
    property color fill: Palette.canvas
    property real fullHeightTopGap: 44
    default property alias content: body.data

    property real slide: 0
    property real dragOffset: 0
    readonly property real areaHeight: parent ? parent.height : 0

    parent: Overlay.overlay
    x: 0
    width: parent ? parent.width : 0
    height: detentHeight > 0 ? Math.min(detentHeight, areaHeight) : Math.max(0, areaHeight - fullHeightTopGap)
    y: areaHeight - height * slide + dragOffset

    modal: true
    dim: true
    focus: true
    closePolicy: !interactiveDismiss ? Popup.NoAutoClose
                 : tapOutsideCloses ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.CloseOnEscape
    padding: 0
    leftPadding: 20
    rightPadding: 20
    bottomPadding: 24
    topPadding: 0

    onPresentedChanged: presented ? open() : close()
    Component.onCompleted: if (presented) open()
    onAboutToShow: {
        dragOffset = 0
        const current = window ? window.activeFocusItem : null
        focusBehind = current && current !== window.contentItem && !inOverlay(current) ? current : null
        holdsKeys = true
    }
    onAboutToHide: holdsKeys = false
    onClosed: {
        const back = focusBehind
        focusBehind = null
        // Unless another popup took the keys meanwhile.
        const current = window ? window.activeFocusItem : null
        if (back && !(current && inOverlay(current)))
            back.forceActiveFocus(Qt.PopupFocusReason)
    }

    // Keys go to the open sheet and to nothing behind it: the popup takes the focus as it opens, the sheet
    // takes it back from anything behind that asks for it later (a screen built under the sheet), and hands
    // it to the last of them when it closes. Other popups (an alert, a sheet over this one) keep what they take.
    property Item focusBehind: null
    property bool holdsKeys: false
    // By the overlay: the sheet's own items leave the window while it is closed.
    readonly property var window: parent ? parent.Window.window : null

    function inOverlay(item) {
        for (let p = item; p; p = p.parent) {
            if (p === Overlay.overlay)
                return true
        }
        return false
    }

    Connections {
        target: sheet.window
        enabled: sheet.holdsKeys
        function onActiveFocusItemChanged() {
            const current = sheet.window.activeFocusItem
            if (!current || current === sheet.window.contentItem || sheet.inOverlay(current))
                return
            sheet.focusBehind = current
            sheet.contentItem.forceActiveFocus(Qt.PopupFocusReason)
        }
    }

    enter: Transition {
        NumberAnimation { property: "slide"; from: 0; to: 1; duration: 320; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "slide"; to: 0; duration: 250; easing.type: Easing.InCubic }
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.28 * sheet.slide)
    }

    background: Item {
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + radius
            radius: 14
            color: sheet.fill
            // Against the dimmed screen a dark sheet needs an edge to be seen.
            border.width: Palette.dark ? 1 : 0
            border.color: Palette.strokeStrong
        }
    }

    contentItem: Item {
        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Rectangle {
                objectName: "sheetGrabber"
                visible: sheet.showsGrabber
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 10
                Layout.bottomMargin: sheet.grabberGap
                implicitWidth: 42
                implicitHeight: 4
                radius: 2
                color: Palette.strokeStrong
            }
            Item {
                id: body
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }

        DragHandler {
            id: swipe

            // Recent (time, offset) samples: the release speed comes from these rather than from event
            // velocities, which synthetic and some touch events leave unset.
            property var samples: []

            enabled: sheet.interactiveDismiss
            target: null
            xAxis.enabled: false
            onTranslationChanged: {
                sheet.dragOffset = Math.max(0, translation.y)
                const now = Date.now()
                samples = samples.filter((s) => now - s.t <= 100).concat([{ t: now, y: translation.y }])
            }
            onActiveChanged: {
                if (active) {
                    samples = []
                    return
                }
                const now = Date.now()
                const recent = samples.filter((s) => now - s.t <= 100)
                const speed = recent.length >= 2
                    ? (recent[recent.length - 1].y - recent[0].y) * 1000 / Math.max(1, now - recent[0].t) : 0
                if (sheet.dragOffset > Math.min(120, sheet.height * 0.25) || speed > 800)
                    sheet.close()
                else
                    settle.restart()
            }
        }
        NumberAnimation {
            id: settle
            target: sheet
            property: "dragOffset"
            to: 0
            duration: 200
            easing.type: Easing.OutCubic
        }
    }
}
