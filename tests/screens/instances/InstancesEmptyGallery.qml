import Vantrel
import VantrelScreens
import QtQuick

// The instance tab with no instance yet.
Item {
    width: 390
    height: 844
    ScreenBackend { routes: ({ "GET /admin/software/export/json": "[]" }) }
    InstancesView {
        anchors.fill: parent
        Component.onCompleted: tabBecameCurrent()
    }
}
