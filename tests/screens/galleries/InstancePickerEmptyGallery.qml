import Vantrel
import QtQuick

// The instance picker when the account has no instance yet: the header and empty space, no message.
Item {
    width: 390
    height: 844
    BehindSheet { anchors.fill: parent }
    InstanceSelectionSheet {
        presented: true
        title: "选择实例"
        instances: []
    }
}
