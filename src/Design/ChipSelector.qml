import Vantrel
import QtQuick
import QtQuick.Controls

// A horizontally scrolling row of filter chips. The screen owns the selection: bind `selection` to its
// state and write that state in onActivated. `title` maps an item to its label; `count`, when given,
// maps an item to the number shown after it.
Flickable {
    id: root

    property var items: []
    property var title: function (item) { return String(item) }
    property var count: null
    property var selection

    signal activated(var item)

    implicitHeight: row.implicitHeight
    contentWidth: row.width + 40
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Row {
        id: row
        x: 20
        spacing: 8

        Repeater {
            model: root.items

            AbstractButton {
                id: chip

                required property var modelData
                required property int index
                readonly property bool selected: modelData === root.selection
                readonly property color ink: selected ? Palette.onPrimary : Palette.textSecondary

                objectName: "chip" + index
                Press.face: root.title(chip.modelData)
                leftPadding: 14
                rightPadding: 14
                topPadding: 8
                bottomPadding: 8

                contentItem: Row {
                    spacing: 5
                    CaptionText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.title(chip.modelData)
                        color: chip.ink
                        font.pixelSize: 13
                        Behavior on color { ColorAnimation { duration: 160; easing.type: Easing.OutQuad } }
                    }
                    CaptionText {
                        objectName: "chipCount"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: typeof root.count === "function"
                        text: visible ? String(Math.trunc(Number(root.count(chip.modelData)) || 0)) : ""
                        color: chip.ink
                        opacity: 0.7
                        font.family: Typography.mono
                        Behavior on color { ColorAnimation { duration: 160; easing.type: Easing.OutQuad } }
                    }
                }
                background: Rectangle {
                    radius: height / 2
                    color: chip.selected ? Palette.accent : Palette.surfaceHigh
                    Behavior on color { ColorAnimation { duration: 160; easing.type: Easing.OutQuad } }
                }
                onClicked: root.activated(modelData)
            }
        }
    }
}
