import Vantrel
import QtQuick

// The top of the view tree: the screen of the session phase, toasts above it, and the update prompt
// above everything whenever an update is pending. The composition root starts the session check.
//
// The first screen is always the splash. Each phase change builds the new screen afresh and fades it in
// while the old one leaves (the sign-in screen slides down as it fades). A leaving tab shell takes no
// input, and when a new sign-in begins before it has gone it is destroyed at once, so no screen of an
// ended session outlives into the next.
//
// Only the splash is part of this file's own load: the sign-in screen and the shell are built from their
// files when first needed (the composition root has the sign-in screen's file compiled ahead), the toast
// overlay in the background once the splash has gone, and the update prompt when the first update is pending.
Item {
    id: root

    /// The screen of the current phase (a leaving one is no longer here).
    property Item currentScreen: null
    property int shownPhase: -1
    readonly property int transitionMs: 350

    readonly property url loginUrl: Qt.resolvedUrl("../Features/Login/LoginView.qml")
    readonly property url shellUrl: Qt.resolvedUrl("MainShell.qml")
    property Component loginComponent: null
    property Component shellComponent: null

    /// A component of one of the phase screens; a file still compiling ahead is finished here.
    function fileComponent(current, url) {
        if (current && current.status === Component.Ready)
            return current
        const component = Qt.createComponent(url, Component.PreferSynchronous, root)
        if (component.status !== Component.Ready)
            console.error(component.errorString())
        return component
    }

    function componentFor(phase) {
        switch (phase) {
        case SessionStore.Checking:
            return splashComponent
        case SessionStore.SignedOut:
            loginComponent = fileComponent(loginComponent, loginUrl)
            return loginComponent
        default:
            shellComponent = fileComponent(shellComponent, shellUrl)
            return shellComponent
        }
    }

    function showPhase(phase) {
        if (phase === shownPhase)
            return
        const previous = currentScreen
        const previousPhase = shownPhase
        shownPhase = phase

        if (phase === SessionStore.SignedIn) {
            // A shell still fading out belongs to the session that ended.
            for (let i = stage.children.length - 1; i >= 0; --i) {
                const child = stage.children[i]
                if (child !== previous && child.objectName === "mainShell")
                    child.destroy()
            }
        }

        const properties = {
            width: Qt.binding(() => stage.width),
            height: Qt.binding(() => stage.height),
            opacity: previous ? 0 : 1
        }
        const next = componentFor(phase).createObject(stage, properties)
        currentScreen = next
        if (previous) {
            fadeIn.createObject(root, { target: next }).start()
            previous.enabled = false
            leave.createObject(root, {
                view: previous,
                slide: previousPhase === SessionStore.SignedOut
            }).start()
        }
    }

    Component {
        id: fadeIn
        NumberAnimation {
            property: "opacity"
            to: 1
            duration: root.transitionMs
            easing.type: Easing.InOutQuad
            onFinished: destroy()
        }
    }

    Component {
        id: leave
        ParallelAnimation {
            id: leaving
            property Item view
            property bool slide: false
            NumberAnimation {
                target: leaving.view
                property: "opacity"
                to: 0
                duration: root.transitionMs
                easing.type: Easing.InOutQuad
            }
            NumberAnimation {
                target: leaving.view
                property: "y"
                to: leaving.slide && leaving.view ? leaving.view.height : 0
                duration: root.transitionMs
                easing.type: Easing.InOutQuad
            }
            onFinished: {
                if (view)
                    view.destroy()
                destroy()
            }
        }
    }

    Component {
        id: splashComponent
        BootSplash {}
    }

    Item {
        id: stage
        objectName: "phaseStage"
        anchors.fill: parent
        clip: true
    }

    // Nothing shows a toast before the first screen is up; one shown earlier is taken when this completes.
    // It loads once the splash has gone, in the background, so that it never delays that first screen.
    Loader {
        objectName: "toastOverlay"
        anchors.fill: parent
        z: 1000
        active: root.shownPhase !== -1 && root.shownPhase !== SessionStore.Checking
        asynchronous: true
        source: Qt.resolvedUrl("../Design/ToastOverlay.qml")
        onLoaded: item.center = VantrelAdminApp.toast
    }

    // Kept while the sheet slides away after the update was cleared.
    property var promptInfo: null

    Loader {
        id: updatePrompt
        objectName: "updatePromptLoader"
        active: root.promptInfo !== null
        source: Qt.resolvedUrl("UpdatePromptSheet.qml")
        onLoaded: {
            item.info = Qt.binding(() => root.promptInfo)
            item.currentVersion = Qt.binding(() => VantrelAdminApp.session.appVersion)
            item.presented = Qt.binding(() => VantrelAdminApp.session.hasPendingUpdate)
        }
    }
    Connections {
        target: updatePrompt.item
        function onSkipRequested() { VantrelAdminApp.session.skipUpdateVersion(root.promptInfo.latestVersion) }
        function onDismissRequested() { VantrelAdminApp.session.dismissUpdatePrompt() }
        // A swipe or a tap beside an optional prompt closes it without recording a skip.
        function onClosed() {
            if (VantrelAdminApp.session.hasPendingUpdate)
                VantrelAdminApp.session.dismissUpdatePrompt()
        }
    }

    Connections {
        target: VantrelAdminApp.session
        function onPhaseChanged() { root.showPhase(VantrelAdminApp.session.phase) }
        function onPendingUpdateChanged() { root.takePendingUpdate() }
    }

    function takePendingUpdate() {
        if (VantrelAdminApp.session.hasPendingUpdate)
            promptInfo = VantrelAdminApp.session.pendingUpdate
    }

    Component.onCompleted: {
        takePendingUpdate()
        // A launch starts on the splash even when the check ended before the window was made, and fades
        // from it into the screen of the phase.
        showPhase(SessionStore.Checking)
        showPhase(VantrelAdminApp.session.phase)
    }
}
