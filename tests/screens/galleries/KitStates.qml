import Vantrel
import QtQuick
import QtQuick.Layouts

// The loading, empty and error placeholders.
Item {
    width: 390
    height: 844

    ScreenBackground {}

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 47
        spacing: 0

        LoadingStateView { Layout.fillWidth: true; Layout.preferredHeight: 250; text: "正在加载卡密…" }
        HairlineDivider { Layout.fillWidth: true }
        EmptyStateView {
            Layout.fillWidth: true
            Layout.preferredHeight: 290
            icon: "key"
            title: "还没有卡密"
            message: "点右上角的加号批量生成，或导入已有卡密。"
            actionTitle: "生成卡密"
            action: function () {}
        }
        HairlineDivider { Layout.fillWidth: true }
        ErrorStateView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            message: "网络连接失败，请检查网络后重试（The network connection was lost.）"
        }
    }
}
