import Vantrel
import QtQuick
import QtQuick.Layouts

// A plain screen to lay behind the sheet galleries.
Item {
    ScreenBackground {}
    ScreenScaffold {
        anchors.fill: parent
        anchors.topMargin: 47
        title: "卡密"
        subtitle: "共 128 张"
        refreshAction: function () {}
        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            spacing: 10
            Repeater {
                model: 6
                GlassCard {
                    required property int index
                    Layout.fillWidth: true
                    KeyValueRow { Layout.fillWidth: true; label: "卡密 " + (index + 1); value: "VT-XXXX-" + (1000 + index); mono: true }
                }
            }
            Item { Layout.fillHeight: true }
        }
    }
}
