import Vantrel
import QtQuick
import "SecurityFixtures.js" as Fixtures

// The security tab with a summary that has high-risk incidents, four reasons and every kind of row.
Item {
    width: 390
    height: 844
    SecurityCenterView {
        anchors.fill: parent
        Component.onCompleted: model.showReplies(Fixtures.summary(2), Fixtures.page())
    }
}
