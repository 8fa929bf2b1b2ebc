import Vantrel
import QtQuick

// The launch splash.
Item {
    width: 390
    height: 844
    BootSplash { anchors.fill: parent }
}
