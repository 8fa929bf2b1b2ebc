import Vantrel
import VantrelScreens
import QtQuick
import "InstanceData.js" as Data

// The instance tab with three instances: running and in maintenance, a long name, with and without a key.
Item {
    width: 390
    height: 844
    ScreenBackend { routes: ({ "GET /admin/software/export/json": Data.instances }) }
    InstancesView {
        id: view
        anchors.fill: parent
        Component.onCompleted: tabBecameCurrent()
    }
}
