import Vantrel
import QtQuick
import QtQuick.Layouts

// What a screen shows when it has nothing to list. The button shows only when both `actionTitle` and
// `action` (a function) are given.
StateMessageFrame {
    id: root

    property string icon
    property string title
    property var message: null
    property var actionTitle: null
    property var action: null
    readonly property bool hasAction: actionTitle !== null && actionTitle !== undefined && typeof action === "function"

    spacing: 12

    SymbolImage {
        Layout.alignment: Qt.AlignHCenter
        name: root.icon
        size: 34
        weight: Font.Light
        color: Palette.textTertiary
    }
    Text {
        objectName: "emptyTitle"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: root.title
        textFormat: Text.PlainText
        color: Palette.textSecondary
        font.pixelSize: 16
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
    }
    CaptionText {
        objectName: "emptyMessage"
        Layout.fillWidth: true
        visible: root.message !== null && root.message !== undefined
        horizontalAlignment: Text.AlignHCenter
        text: visible ? root.message : ""
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    GhostButton {
        objectName: "emptyAction"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 4
        visible: root.hasAction
        title: visible ? root.actionTitle : ""
        icon: "plus"
        tint: Palette.mint
        onClicked: if (root.hasAction) root.action.call(null)
    }
}
