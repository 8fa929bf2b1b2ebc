import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Draws the center's toast near the top, above every screen, sheet and alert and their dim layers (in the
// window's overlay layer, where sheets live), so the one toast is seen over a full-height sheet in the
// strip above it. Takes no input, so touches on a toast reach the control beneath. `topInset` is the top
// safe-area inset.
Item {
    id: root

    property ToastCenter center
    property real topInset: 0

    // What the card shows; kept while the card slides out after the toast is gone.
    property string shownText
    property int shownStyle: ToastStyle.Info
    readonly property bool showing: center !== null && center.shown

    readonly property color tone: shownStyle === ToastStyle.Success ? Palette.mint
                                 : shownStyle === ToastStyle.Error ? Palette.coral : Palette.sky
    readonly property string symbol: shownStyle === ToastStyle.Success ? "checkmark.circle.fill"
                                    : shownStyle === ToastStyle.Error ? "exclamationmark.octagon.fill" : "info.circle.fill"

    enabled: false
    z: 1000

    function take() {
        if (center && center.shown) {
            shownText = center.text
            shownStyle = center.style
            if (card.state === "shown")
                pop.restart()
        }
    }

    Connections {
        target: root.center
        function onItemChanged() { root.take() }
    }
    // The center may be handed over after this is built, with a toast already showing.
    onCenterChanged: take()
    Component.onCompleted: take()

    // Sheets and alerts are drawn in the overlay layer above the window's content; so is the toast, above them.
    Item {
        id: layer
        parent: (root.Overlay.overlay as Item) ?? root
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        z: 1000000
        enabled: false
        visible: root.visible

        Rectangle {
            id: card
            objectName: "toastCard"

            property real slide: 0

            x: 20
            width: layer.width - 40
            height: row.implicitHeight + 24
            y: root.topInset + 8 - (1 - slide) * (height + root.topInset + 16)
            opacity: slide
            visible: slide > 0
            radius: 16
            color: Palette.surfaceHigh
            border.width: 1
            border.color: Palette.withOpacity(root.tone, 0.35)

            state: root.showing ? "shown" : ""
            states: State {
                name: "shown"
                PropertyChanges { target: card; slide: 1 }
            }
            transitions: [
                Transition {
                    to: "shown"
                    NumberAnimation { property: "slide"; duration: 350; easing.type: Easing.OutBack; easing.overshoot: 0.8 }
                },
                Transition {
                    to: ""
                    NumberAnimation { property: "slide"; duration: 250; easing.type: Easing.OutQuad }
                }
            ]

            // A replacing toast takes its place with a short spring.
            SequentialAnimation {
                id: pop
                NumberAnimation { target: card; property: "scale"; to: 0.97; duration: 80; easing.type: Easing.OutQuad }
                NumberAnimation { target: card; property: "scale"; to: 1; duration: 270; easing.type: Easing.OutBack }
            }

            RowLayout {
                id: row
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                anchors.topMargin: 12
                anchors.bottomMargin: 12
                spacing: 10

                SymbolImage {
                    objectName: "toastIcon"
                    name: root.symbol
                    size: 15
                    weight: Font.DemiBold
                    color: root.tone
                }
                CaptionText {
                    objectName: "toastText"
                    Layout.fillWidth: true
                    text: root.shownText
                    color: Palette.textPrimary
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
            }
        }
    }
}
