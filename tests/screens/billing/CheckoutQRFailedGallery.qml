import Vantrel
import QtQuick

// The scan-to-pay sheet with an app link too long for a QR code.
Item {
    width: 390
    height: 844
    BillingViewModel { id: billing }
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
            payload: "alipays://platformapi/startapp?saId=10000007&qrcode=" + "x".repeat(2400)
            headline: billing.scanHeadline(payload)
        }
    }
}
