import Vantrel
import QtQuick
import QtTest

// The toast overlay over a screen, and pull-to-refresh waiting for the work it starts.
Item {
    id: stage
    width: 390
    height: 844

    property int underneathClicks: 0
    property int refreshCalls: 0
    property var pending: null
    property var refreshResult: "promise"

    MouseArea {
        anchors.fill: parent
        onClicked: stage.underneathClicks++
    }

    ToastCenter { id: toasts; hideDelay: 800 }
    ToastOverlay { id: overlay; anchors.fill: parent; center: toasts; topInset: 20 }

    ListView {
        id: list
        y: 300
        width: parent.width
        height: 400
        model: 40
        delegate: Rectangle { width: list.width; height: 40; color: index % 2 ? "#eee" : "#ddd" }
    }

    PullToRefresh {
        id: pull
        flickable: list
        refresh: function () {
            stage.refreshCalls++
            if (stage.refreshResult === "none")
                return undefined
            return new Promise((resolve) => { stage.pending = resolve })
        }
    }

    TestCase {
        id: testCase
        name: "KitFeedback"
        when: windowShown

        function init() {
            stage.underneathClicks = 0
            stage.refreshCalls = 0
            stage.pending = null
            stage.refreshResult = "promise"
            pull.enabled = true
            tryCompare(pull, "refreshing", false)
            list.positionViewAtBeginning()
            tryCompare(list, "verticalOvershoot", 0)
        }

        function card() {
            return findChild(overlay, "toastCard")
        }

        function test_toastShowsStyleAndText_data() {
            return [
                { tag: "success", style: ToastStyle.Success, icon: "checkmark.circle.fill" },
                { tag: "info", style: ToastStyle.Info, icon: "info.circle.fill" },
                { tag: "error", style: ToastStyle.Error, icon: "exclamationmark.octagon.fill" }
            ]
        }

        function test_toastShowsStyleAndText(data) {
            toasts.show("已复制", data.style)
            tryCompare(card(), "slide", 1)
            compare(findChild(overlay, "toastText").text, "已复制")
            compare(findChild(overlay, "toastIcon").name, data.icon)
            tryVerify(function() { return Math.abs(card().y - 28) < 0.01 }, 1000, "8 points under the top inset")
            tryCompare(card(), "visible", false, 2000)
        }

        function test_replacingToastShowsTheNewTextAtOnce() {
            toasts.show("第一条", ToastStyle.Info)
            tryCompare(card(), "slide", 1)
            toasts.show("第二条", ToastStyle.Error)
            compare(findChild(overlay, "toastText").text, "第二条")
            compare(findChild(overlay, "toastIcon").name, "exclamationmark.octagon.fill")
            tryCompare(card(), "visible", false, 2000)
        }

        function test_touchesPassThroughTheToast() {
            toasts.show("点不到我", ToastStyle.Success)
            tryCompare(card(), "slide", 1)
            const c = card()
            mouseClick(stage, c.x + c.width / 2, c.y + c.height / 2)
            compare(stage.underneathClicks, 1)
            tryCompare(card(), "visible", false, 2000)
        }

        function pullDown(distance) {
            mouseDrag(list, list.width / 2, 20, 0, distance, Qt.LeftButton, Qt.NoModifier, 20)
        }

        function test_pullWaitsForTheReturnedWork() {
            pullDown(260)
            compare(stage.refreshCalls, 1)
            verify(pull.refreshing)
            verify(findChild(pull, "refreshSpinner").visible)

            // A second pull while the first runs starts nothing.
            pullDown(260)
            compare(stage.refreshCalls, 1)

            stage.pending()
            tryCompare(pull, "refreshing", false)
            compare(list.topMargin, 0)
            tryCompare(list, "verticalOvershoot", 0)
        }

        function test_pullWithoutReturnedWorkEndsAtOnce() {
            stage.refreshResult = "none"
            pullDown(260)
            compare(stage.refreshCalls, 1)
            verify(!pull.refreshing)
        }

        function test_noRefreshBelowThresholdOrWhenDisabled_data() {
            return [
                { tag: "short pull", distance: 40, enabled: true },
                { tag: "disabled", distance: 260, enabled: false }
            ]
        }

        function test_noRefreshBelowThresholdOrWhenDisabled(data) {
            pull.enabled = data.enabled
            pullDown(data.distance)
            compare(stage.refreshCalls, 0)
            verify(!pull.refreshing)
        }
    }
}
