import Vantrel
import VantrelScreens
import QtQuick
import "InstanceData.js" as Data

// The announcement list as the dashboard shows it, with its close button; `sheet` opens one of its sheets:
// "", "create", "edit" or "quick".
Item {
    id: gallery
    property string sheet: ""
    property string list: Data.announcements
    width: 390
    height: 844
    ScreenBackend {
        routes: ({ "GET /admin/api/announcements": gallery.list, "GET /admin/card/instances": Data.lookup })
    }
    AnnouncementsView {
        id: view
        anchors.fill: parent
    }
    Timer {
        interval: 400
        running: gallery.sheet.length > 0
        onTriggered: {
            const rows = view.model.rows
            if (gallery.sheet === "create")
                view.publish()
            else if (gallery.sheet === "edit")
                view.model.openEditor(view.model.rows.at(0))
            else
                view.screen.showActions(view.model.rows.at(1))
        }
    }
}
