import Vantrel
import QtQuick

// A forced update without release notes, over the sign-in screen.
Item {
    width: 390
    height: 844
    LoginView { anchors.fill: parent }
    UpdatePromptSheet {
        presented: true
        currentVersion: "1.8.1"
        info: ({ forceUpdate: true, latestVersion: "2.0.0", updateURL: "/download/ios?version=2.0.0", updateContent: "" })
    }
}
