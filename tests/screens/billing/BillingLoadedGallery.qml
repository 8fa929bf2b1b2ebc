import Vantrel
import QtQuick
import "BillingFixtures.js" as Fixtures

// The renewal tab with all four channels, three plans, the shop link and five orders.
Item {
    width: 390
    height: 844
    BillingView {
        anchors.fill: parent
        Component.onCompleted: model.showReplies(Fixtures.status(), Fixtures.catalog(), Fixtures.orders())
    }
}
