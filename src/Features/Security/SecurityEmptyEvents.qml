import Vantrel
import QtQuick
import QtQuick.Layouts

// The events section when the incident page is empty.
Rectangle {
    objectName: "eventsEmpty"
    implicitHeight: column.implicitHeight + 64
    radius: 20
    color: Palette.withOpacity(Palette.surface, 0.7)

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 9

        SymbolImage {
            Layout.alignment: Qt.AlignHCenter
            name: "checkmark.shield.fill"
            size: 28
            weight: Font.Light
            color: Palette.withOpacity(Palette.mint, 0.75)
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "近 7 天没有安全事件"
            textFormat: Text.PlainText
            color: Palette.textSecondary
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        CaptionText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "没有检测到调试、注入或异常验证行为"
        }
    }
}
