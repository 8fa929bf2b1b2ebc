import Vantrel
import VantrelScreens
import QtQuick
import "InstanceData.js" as Data

// The instance tab with one of its sheets open, chosen by `sheet`: "create", "edit", "maintenance",
// "maintenanceOff" or "quick".
Item {
    id: gallery
    property string sheet: "create"
    width: 390
    height: 844
    ScreenBackend { routes: ({ "GET /admin/software/export/json": Data.instances }) }
    InstancesView {
        id: view
        anchors.fill: parent
        Component.onCompleted: tabBecameCurrent()
    }
    Timer {
        interval: 400
        running: true
        onTriggered: {
            const first = view.model.filtered.at(0)
            const second = view.model.filtered.at(1)
            switch (gallery.sheet) {
            case "create": view.newInstance(); break
            case "edit": view.editInstance(first); break
            case "maintenance": view.openMaintenance(first); break
            case "maintenanceOff": view.openMaintenance(second); break
            default: view.screen.showActions(first)
            }
        }
    }
}
