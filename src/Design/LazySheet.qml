import QtQuick

// A sheet built the first time it is wanted and kept from then on, so that a screen does not build every
// sheet it may show before the first is asked for. Put the sheet in `sourceComponent`, bound to the same state
// as `wanted`; once built it slides away and comes back on its own.
Loader {
    property bool wanted: false

    active: false
    onWantedChanged: if (wanted) active = true
    Component.onCompleted: if (wanted) active = true
}
