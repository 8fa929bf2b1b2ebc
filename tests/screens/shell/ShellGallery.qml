import Vantrel
import QtQuick

// The tab shell on its dashboard tab (the tab screens are placeholders until they land).
Item {
    width: 390
    height: 844
    MainShell { anchors.fill: parent }
}
