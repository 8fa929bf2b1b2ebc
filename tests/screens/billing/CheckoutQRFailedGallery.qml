import Vantrel
import QtQuick

// The scan-to-pay sheet with a link too long for a QR code.
Item {
    width: 390
    height: 844
    SheetFrame {
        presented: true
        detentHeight: 0
        CheckoutQRSheet {
            anchors.fill: parent
            payload: "weixin://wxpay/bizpayurl?pr=" + "x".repeat(2400)
        }
    }
}
