import Vantrel
import QtQuick

// A section while its load runs (the back end never answers), under the center's chips.
Item {
    width: 390
    height: 844
    ScreenBackground {}
    VerifyLogsSection {
        id: section
        anchors.fill: parent
        anchors.topMargin: 47
        autoLoad: false
    }
    Component.onCompleted: {
        screenFixtures.useBackEnd("silent")
        section.ops.start()
    }
}
