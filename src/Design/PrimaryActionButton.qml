import Vantrel
import QtQuick
import QtQuick.Controls

// The full-width main button. `loading` shows a spinner in place of the icon; loading or disabled, the
// button is greyed to 0.4 and ignores taps.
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

    Button {
        id: button
        objectName: "primaryButton"
        anchors.fill: parent
        enabled: !root.loading
        opacity: root.interactive ? (down ? 0.8 : 1) : 0.4
        padding: 0
        topPadding: 14
        bottomPadding: 14
        leftPadding: 16
        rightPadding: 16

        contentItem: Item {
            implicitWidth: row.implicitWidth
            implicitHeight: row.implicitHeight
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
                    color: Palette.onPrimary
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
            }
        }
        background: Rectangle {
            radius: 12
            color: root.tint
        }
        onClicked: root.clicked()
    }
}
