import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The one alert: a title, a message, a cancel button and an action button, which is red when
// `destructive`. The action emits accepted, cancel emits rejected; both close the alert. Present it
// like a sheet: bind `presented` to the screen's state and clear that state in onClosed.
Dialog {
    id: alert

    property bool presented: false
    property string message
    property string cancelTitle: "取消"
    property string confirmTitle: "确认"
    property bool destructive: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(270, parent ? parent.width - 40 : 270)
    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    topPadding: 0
    bottomPadding: 0

    onPresentedChanged: presented ? open() : close()
    Component.onCompleted: if (presented) open()

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180 }
        NumberAnimation { property: "scale"; from: 1.1; to: 1; duration: 180; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; to: 0; duration: 150 }
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.3)
    }

    background: Rectangle {
        radius: 14
        color: Palette.surfaceHigh
        border.width: 1
        border.color: Palette.stroke
    }

    header: null
    contentItem: ColumnLayout {
        spacing: 0

        HeadingText {
            objectName: "alertTitle"
            Layout.fillWidth: true
            Layout.topMargin: 20
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            horizontalAlignment: Text.AlignHCenter
            text: alert.title
            font.pixelSize: 17
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "alertMessage"
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 20
            visible: alert.message.length > 0
            horizontalAlignment: Text.AlignHCenter
            text: alert.message
            textFormat: Text.PlainText
            color: Palette.textSecondary
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Item {
            Layout.preferredHeight: 16
            visible: alert.message.length === 0
        }
        HairlineDivider { Layout.fillWidth: true }
        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            AbstractButton {
                id: cancelButton
                objectName: "alertCancel"
                Press.face: alert.cancelTitle
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 44
                contentItem: Text {
                    text: alert.cancelTitle
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: Palette.accent
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }
                background: Rectangle { color: cancelButton.down ? Palette.stroke : "transparent" }
                onClicked: alert.reject()
            }
            Rectangle {
                Layout.fillHeight: true
                implicitWidth: 1
                color: Palette.stroke
            }
            AbstractButton {
                id: confirmButton
                objectName: "alertConfirm"
                Press.face: alert.confirmTitle
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 44
                contentItem: Text {
                    text: alert.confirmTitle
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: alert.destructive ? Palette.coral : Palette.accent
                    font.pixelSize: 17
                }
                background: Rectangle { color: confirmButton.down ? Palette.stroke : "transparent" }
                onClicked: alert.accept()
            }
        }
    }
    footer: null
}
