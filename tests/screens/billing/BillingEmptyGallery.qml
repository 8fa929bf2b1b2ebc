import Vantrel
import QtQuick
import "BillingFixtures.js" as Fixtures

// The renewal tab when no payment channel is configured and there are no orders; the trial is over.
Item {
    width: 390
    height: 844
    BillingView {
        anchors.fill: parent
        Component.onCompleted: model.showReplies({ active: false, on_trial: true, plan: "", expires_at: "none", days_left: 0 },
                                                 Fixtures.offlineCatalog(), { orders: [] })
    }
}
