import Vantrel
import VantrelScreens
import QtQuick

// The sign-in screen while the sign-in runs: the back end has not answered yet.
Item {
    width: 390
    height: 844
    ScreenBackend {
        routes: ({ "GET /security/public-key": { hang: true } })
    }
    LoginView {
        id: login
        anchors.fill: parent
    }
    // After the screen's own preparation, which fills the account name.
    Timer {
        interval: 300
        running: true
        onTriggered: {
            login.model.username = "vendor"
            login.model.password = "vendor123"
            login.model.submit()
        }
    }
}
