import Vantrel
import QtQuick

// The security tab of an account without the right to see security events.
Item {
    width: 390
    height: 844
    SecurityCenterView {
        anchors.fill: parent
        Component.onCompleted: model.showDenied()
    }
}
