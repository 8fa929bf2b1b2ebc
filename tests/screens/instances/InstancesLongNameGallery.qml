import Vantrel
import VantrelScreens
import QtQuick
import "InstanceData.js" as Data

// Instance cards with a 64-character name: one in Chinese with a long instance number, one in Latin letters.
Item {
    width: 390
    height: 844
    ScreenBackend { routes: ({ "GET /admin/software/export/json": Data.longNameInstances }) }
    InstancesView {
        anchors.fill: parent
        Component.onCompleted: tabBecameCurrent()
    }
}
