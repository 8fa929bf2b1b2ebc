import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The confirmation sheet of important or destructive actions. It never does the work: the confirm button
// emits `confirm` once and closes the sheet; "取消" and a swipe close it without confirming.
// With `inputPlaceholder` set (even to ""), it shows one line of input; the presenting screen owns that
// text: bind `inputText` to its state and write it in onInputEdited.
SheetFrame {
    id: sheet

    property string icon
    property color tint: Palette.accent
    property string title
    property string message
    property bool destructive: false
    property var inputPlaceholder: null
    property string inputText
    property string confirmTitle: "确认"
    readonly property bool hasInput: inputPlaceholder !== null && inputPlaceholder !== undefined

    signal confirm()
    signal inputEdited(string text)

    // One confirmation per presentation, however fast the taps come.
    property bool confirmed: false

    detentHeight: hasInput ? 440 : 370
    grabberGap: 22
    onAboutToShow: confirmed = false

    function confirmOnce() {
        if (confirmed)
            return
        confirmed = true
        sheet.confirm()
        sheet.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "confirmBadge"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 16
            implicitWidth: 64
            implicitHeight: 64
            radius: 32
            color: Palette.withOpacity(sheet.tint, 0.14)
            SymbolImage {
                anchors.centerIn: parent
                name: sheet.icon
                size: 25
                weight: Font.DemiBold
                color: sheet.tint
            }
        }
        HeadingText {
            objectName: "confirmTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: sheet.title
            wrapMode: Text.Wrap
        }
        CaptionText {
            objectName: "confirmMessage"
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            horizontalAlignment: Text.AlignHCenter
            text: sheet.message
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        DarkTextField {
            objectName: "confirmInput"
            Layout.fillWidth: true
            Layout.topMargin: 18
            visible: sheet.hasInput
            placeholder: sheet.hasInput ? sheet.inputPlaceholder : ""
            text: sheet.inputText
            onEdited: (text) => sheet.inputEdited(text)
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 22
            spacing: 10

            Button {
                objectName: "confirmCancel"
                Press.face: "取消"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                topPadding: 14
                bottomPadding: 14
                opacity: down ? 0.7 : 1
                contentItem: Text {
                    text: "取消"
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    color: Palette.textSecondary
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                background: Rectangle {
                    radius: 16
                    color: Palette.surfaceHigh
                }
                onClicked: sheet.close()
            }
            Button {
                objectName: "confirmButton"
                Press.face: sheet.confirmTitle
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                topPadding: 14
                bottomPadding: 14
                opacity: down ? 0.8 : 1
                contentItem: Text {
                    text: sheet.confirmTitle
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    color: sheet.destructive ? "white" : Palette.onPrimary
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                background: Rectangle {
                    radius: 12
                    color: sheet.destructive ? Palette.coral : Palette.accent
                }
                onClicked: sheet.confirmOnce()
            }
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
