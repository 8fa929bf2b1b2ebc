import Vantrel
import QtQuick

// The sign-in screen filled in, with the remember box ticked and the button enabled.
Item {
    width: 390
    height: 844
    LoginView {
        id: login
        anchors.fill: parent
        Component.onCompleted: {
            model.username = "vendor"
            model.password = "vendor123"
            model.toggleRemember()
        }
    }
}
