import Vantrel
import QtQuick

// The renewal tab after a first load that failed (an account that may not read the subscription gets the
// back end's message here).
Item {
    width: 390
    height: 844
    BillingView {
        anchors.fill: parent
        Component.onCompleted: model.showFailure("无权查看订阅信息")
    }
}
