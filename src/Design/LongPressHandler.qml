import QtQuick

// The long press of rows and cards: held 0.35 s with at most 10 points of movement emits longPressed;
// a shorter press is an ordinary tap, emitted as `tap`. Use `tap`, never `tapped`: TapHandler reads the hold
// from the events' own time stamps, so when the event loop lags behind the finger (a busy phone), a press
// that has already become a long press is reported as a tap too, and both would open their sheets.
TapHandler {
    id: handler

    signal tap()

    property bool held: false

    longPressThreshold: 0.35
    dragThreshold: 10
    gesturePolicy: TapHandler.DragThreshold

    onPressedChanged: if (pressed) held = false
    onTapped: if (!held) handler.tap()

    property Connections holdWatch: Connections {
        target: handler
        function onLongPressed() { handler.held = true }
    }
}
