import Vantrel
import QtQuick

// The top of the view tree: the screen of the session phase, toasts above it, and the update prompt
// above everything whenever an update is pending. Starts the session check once.
//
// Each phase change builds the new screen afresh and fades it in while the old one leaves (the sign-in
// screen slides down as it fades). A leaving tab shell takes no input, and when a new sign-in begins
// before it has gone it is destroyed at once, so no screen of an ended session outlives into the next.
Item {
    id: root

    required property SessionStore session
    required property ToastCenter toast

    /// The screen of the current phase (a leaving one is no longer here).
    property Item currentScreen: null
    property int shownPhase: -1
    readonly property int transitionMs: 350

    function componentFor(phase) {
        switch (phase) {
        case SessionStore.Checking: return splashComponent
        case SessionStore.SignedOut: return loginComponent
        default: return shellComponent
        }
    }

    function showPhase() {
        const phase = session.phase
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

        const next = componentFor(phase).createObject(stage, {
            width: Qt.binding(() => stage.width),
            height: Qt.binding(() => stage.height),
            opacity: previous ? 0 : 1
        })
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
    Component {
        id: loginComponent
        LoginView {
            session: root.session
            toast: root.toast
        }
    }
    Component {
        id: shellComponent
        MainShell {
            session: root.session
            toast: root.toast
        }
    }

    Item {
        id: stage
        objectName: "phaseStage"
        anchors.fill: parent
        clip: true
    }

    ToastOverlay {
        objectName: "toastOverlay"
        anchors.fill: parent
        center: root.toast
    }

    UpdatePromptSheet {
        id: updatePrompt
        presented: root.session.hasPendingUpdate
        // Kept while the sheet slides away after the update was cleared.
        info: null
        currentVersion: root.session.appVersion
        toast: root.toast
        onSkipRequested: root.session.skipUpdateVersion(info.latestVersion)
        onDismissRequested: root.session.dismissUpdatePrompt()
        // A swipe or a tap beside an optional prompt closes it without recording a skip.
        onClosed: {
            if (root.session.hasPendingUpdate)
                root.session.dismissUpdatePrompt()
        }
    }

    Connections {
        target: root.session
        function onPhaseChanged() { root.showPhase() }
        function onPendingUpdateChanged() { root.takePendingUpdate() }
    }

    function takePendingUpdate() {
        if (session.hasPendingUpdate)
            updatePrompt.info = session.pendingUpdate
    }

    Component.onCompleted: {
        takePendingUpdate()
        showPhase()
        if (session.phase === SessionStore.Checking)
            session.bootstrapTask()
    }
}
