import QtQuick

// The long press of rows and cards: held 0.35 s with at most 10 points of movement emits longPressed;
// a shorter press is an ordinary tap.
TapHandler {
    longPressThreshold: 0.35
    dragThreshold: 10
    gesturePolicy: TapHandler.DragThreshold
}
