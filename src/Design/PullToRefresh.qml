import Vantrel
import QtQuick

// Pull-to-refresh for a Flickable or ListView: pulling past `threshold` and letting go calls `refresh`,
// a function that may return a task (QCoro QmlTask) or a promise; the spinner stays until it finishes.
// Place it as a sibling of the flickable; it lines itself up with the flickable's top edge.
Item {
    id: root

    property Flickable flickable
    property var refresh: null
    property real threshold: 64
    property real indicatorHeight: 48
    readonly property bool refreshing: busy
    readonly property real pull: flickable ? Math.max(0, -flickable.verticalOvershoot) : 0

    property bool busy: false
    property real savedTopMargin: 0

    x: flickable ? flickable.x : 0
    y: flickable ? flickable.y : 0
    width: flickable ? flickable.width : 0
    height: indicatorHeight
    z: flickable ? flickable.z + 1 : 1

    function start() {
        if (busy || !enabled)
            return
        busy = true
        savedTopMargin = flickable.topMargin
        flickable.topMargin = savedTopMargin + indicatorHeight
        let result
        try {
            result = typeof refresh === "function" ? refresh.call(null) : undefined
        } catch (e) {
            result = undefined
        }
        if (result instanceof Promise)
            result.then(finish, finish)
        else if (result && typeof result.then === "function")
            result.then(finish)
        else
            finish()
    }

    function finish() {
        if (!busy)
            return
        busy = false
        if (flickable) {
            flickable.topMargin = savedTopMargin
            flickable.returnToBounds()
        }
    }

    Connections {
        target: root.flickable
        function onDragEnded() {
            if (root.pull >= root.threshold)
                root.start()
        }
    }

    ActivitySpinner {
        objectName: "refreshSpinner"
        anchors.centerIn: parent
        width: 20
        height: 20
        color: Palette.textSecondary
        visible: root.busy || root.pull > 4
        opacity: root.busy ? 1 : Math.min(1, root.pull / root.threshold)
        running: root.busy
        rotation: root.busy ? 0 : root.pull * 3
    }
}
