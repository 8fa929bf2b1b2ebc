import Vantrel
import QtQuick

// The security tab after a first load that failed.
Item {
    width: 390
    height: 844
    SecurityCenterView {
        anchors.fill: parent
        Component.onCompleted: model.showFailure("网络连接已中断，请检查网络后重试")
    }
}
