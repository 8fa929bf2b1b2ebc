import Vantrel
import QtQuick

// A tab whose screen is not built yet: its frame with the title and nothing else.
Item {
    id: root

    property string title
    property var signOutAction: null
    property var goToTab: null

    ScreenBackground {}

    ScreenScaffold {
        objectName: "placeholderScaffold"
        anchors.fill: parent
        title: root.title
        signOutAction: root.signOutAction
    }
}
