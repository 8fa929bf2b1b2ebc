import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The full-height sheet of the forms (editors): a bar on the surface colour with the inline title and one
// text button at its leading end, then a scrolling column on the canvas padded 20 (40 more at the bottom).
// `leadingTitle` names the button ("取消" or "关闭"); it closes the sheet. Children stack in the column with
// `formSpacing` between them. A stray tap on the strip above does not close it and lose what was typed.
BarSheet {
    id: sheet

    property string title
    property string leadingTitle: "取消"
    property real formSpacing: 16
    default property alias form: column.data
    readonly property Flickable scroller: scroll

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "formBar"
            Layout.fillWidth: true
            implicitHeight: 50
            color: Palette.surface

            BarTextButton {
                objectName: "formLeading"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.leadingTitle
                onClicked: sheet.close()
            }
            HeadingText {
                objectName: "formTitle"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 160)
                text: sheet.title
                font.pixelSize: 16
                elide: Text.ElideRight
            }
            HairlineDivider {
                anchors.bottom: parent.bottom
                width: parent.width
            }
        }

        Flickable {
            id: scroll
            objectName: "formScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: column.implicitHeight + 40 + 40
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                x: 20
                y: 20
                width: scroll.width - 40
                spacing: sheet.formSpacing
            }
        }
    }
}
