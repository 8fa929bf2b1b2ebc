import Vantrel
import VantrelScreens
import QtQuick

// The instance tab whose first load got a page instead of data.
Item {
    width: 390
    height: 844
    ScreenBackend {
        routes: ({ "GET /admin/software/export/json": { status: 200, contentType: "html", body: "<html><body>旧版后台</body></html>" } })
    }
    InstancesView {
        anchors.fill: parent
        Component.onCompleted: tabBecameCurrent()
    }
}
