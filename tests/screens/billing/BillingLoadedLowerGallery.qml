import Vantrel
import QtQuick
import "BillingFixtures.js" as Fixtures

// The renewal tab scrolled to its end: the redemption field open and the orders.
Item {
    width: 390
    height: 844
    BillingView {
        id: view
        anchors.fill: parent
        Component.onCompleted: {
            model.showReplies(Fixtures.status(), Fixtures.catalog(), Fixtures.orders())
            model.showRedeemField = true
            model.redeemCode = "VANTREL-DEMO-MNTH-0001"
        }
    }
    function find(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found)
                return found
        }
        return null
    }
    Timer {
        interval: 300
        running: true
        onTriggered: {
            const scroll = find(view, "billingScroll")
            scroll.contentY = scroll.contentHeight - scroll.height
        }
    }
}
