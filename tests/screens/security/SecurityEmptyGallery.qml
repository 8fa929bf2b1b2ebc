import Vantrel
import QtQuick
import "SecurityFixtures.js" as Fixtures

// The security tab with a quiet summary and no incidents.
Item {
    width: 390
    height: 844
    SecurityCenterView {
        anchors.fill: parent
        Component.onCompleted: model.showReplies(Fixtures.quietSummary(), Fixtures.emptyPage())
    }
}
