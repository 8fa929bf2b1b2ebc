import Vantrel
import QtQuick
import QtQuick.Layouts

// What an account without the right to see security events gets instead of the content.
Item {
    objectName: "securityDenied"
    implicitHeight: column.implicitHeight + 112

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: parent.width
        spacing: 11

        SymbolImage {
            Layout.alignment: Qt.AlignHCenter
            name: "lock.shield"
            size: 32
            weight: Font.Light
            color: Palette.textTertiary
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "没有查看权限"
            textFormat: Text.PlainText
            color: Palette.textSecondary
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        CaptionText {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "当前账号未开通安全事件查看权限，请联系主账号在子账号权限中开启。"
        }
    }
}
