import Vantrel
import QtQuick
import "BillingFixtures.js" as Fixtures

// The scan-to-pay sheet with a real WeChat Pay code, over the renewal tab.
Item {
    width: 390
    height: 844
    BillingView {
        id: view
        anchors.fill: parent
        Component.onCompleted: model.showReplies(Fixtures.status(), Fixtures.catalog(), Fixtures.orders())
    }
    SheetFrame {
        presented: true
        detentHeight: 0
        // As the renewal tab frames it.
        showsGrabber: false
        leftPadding: 0
        rightPadding: 0
        bottomPadding: 0
        CheckoutQRSheet {
            anchors.fill: parent
            payload: "weixin://wxpay/bizpayurl?pr=VT20261215213000A1B2C3D4"
            headline: view.model.scanHeadline(payload)
        }
    }
}
