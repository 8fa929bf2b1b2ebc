import Vantrel
import QtQuick
import "SecurityFixtures.js" as Fixtures

// The security tab with counts beyond what a JavaScript number holds exactly, and long reason names.
Item {
    width: 390
    height: 844
    SecurityCenterView {
        anchors.fill: parent
        Component.onCompleted: model.showReplies(Fixtures.hugeSummary(), Fixtures.page())
    }
}
