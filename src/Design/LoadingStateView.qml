import Vantrel
import QtQuick
import QtQuick.Layouts

// What a screen shows in place of its content while its first load runs.
Item {
    id: root

    property string text: "加载中…"

    implicitWidth: column.implicitWidth
    implicitHeight: Math.max(240, column.implicitHeight) + 80

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        spacing: 14

        ActivitySpinner {
            objectName: "loadingSpinner"
            Layout.alignment: Qt.AlignHCenter
            color: Palette.accent
            implicitWidth: 22
            implicitHeight: 22
        }
        CaptionText {
            objectName: "loadingText"
            Layout.alignment: Qt.AlignHCenter
            text: root.text
            font.pixelSize: 13
        }
    }
}
