import Vantrel
import QtQuick

// The full-width main button. `loading` shows a spinner in place of the icon; loading or disabled, the
// button is greyed to 0.4 and ignores taps. Drawn without Qt Quick Controls, as the sign-in screen uses it.
Item {
    id: root

    property string title
    property string icon
    property color tint: Palette.accent
    property bool loading: false
    readonly property bool interactive: enabled && !loading

    signal clicked()

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    Press.face: root.title + "|" + root.icon
    Press.onActivated: root.clicked()

    Accessible.role: Accessible.Button
    Accessible.name: root.title
    // Through the press rule, as a tap is: an action that repeats at once is one intent.
    Accessible.onPressAction: if (root.interactive) Press.activate()

    Rectangle {
        id: button
        objectName: "primaryButton"
        anchors.fill: parent
        enabled: !root.loading
        opacity: root.interactive ? (tap.pressed ? 0.8 : 1) : 0.4
        radius: 12
        color: root.tint
        implicitWidth: row.implicitWidth + 32
        implicitHeight: row.implicitHeight + 28

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8

            ActivitySpinner {
                objectName: "primarySpinner"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.loading
                color: Palette.onPrimary
                width: 16
                height: 16
            }
            SymbolImage {
                objectName: "primaryIcon"
                anchors.verticalCenter: parent.verticalCenter
                visible: !root.loading && root.icon.length > 0
                name: root.icon
                size: 13
                weight: Font.DemiBold
                color: Palette.onPrimary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.title
                textFormat: Text.PlainText
                color: Palette.onPrimary
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
        }

        // Like a button, it takes the press for itself and the focus with it, so nothing under it sees the
        // press and an input being edited lets go of the keyboard.
        MouseArea {
            id: tap
            anchors.fill: parent
            onPressed: root.forceActiveFocus(Qt.MouseFocusReason)
            onClicked: root.clicked()
        }
    }
}
