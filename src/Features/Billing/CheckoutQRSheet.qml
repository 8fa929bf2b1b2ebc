import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The scan-to-pay sheet: the payment link as a QR code on a white plate, a hint and two close buttons.
// It knows only the link and the app that reads it: neither the amount nor the order number.
Item {
    id: root
    objectName: "checkoutQRSheet"

    property string payload
    /// The first line, naming the app that reads the code (the screen model words it).
    property string headline
    signal close()

    Rectangle {
        anchors.fill: parent
        color: Palette.canvas
    }

    // The sheet's only header: edge to edge on the surface colour, as the other sheets' bars are. This sheet
    // keeps its "关闭" at the trailing end.
    Rectangle {
        id: bar
        objectName: "qrNavigationBar"
        width: parent.width
        height: 50
        color: Palette.surface

        HeadingText {
            anchors.centerIn: parent
            text: "扫码支付"
            font.pixelSize: 16
        }
        BarTextButton {
            objectName: "qrBarClose"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "关闭"
            onClicked: root.close()
        }
        HairlineDivider {
            anchors.bottom: parent.bottom
            width: parent.width
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: bar.height / 2
        width: Math.min(parent.width, 232 + 32 + 48)
        spacing: 18

        HeadingText {
            objectName: "qrHeadline"
            Layout.alignment: Qt.AlignHCenter
            text: root.headline
            font.pixelSize: 15
        }

        // Fixed white behind the code and black on it, whatever the scheme.
        Rectangle {
            objectName: "qrPlate"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 232 + 32
            implicitHeight: 232 + 32
            radius: 18
            color: "white"

            QRCodeView {
                id: code
                objectName: "qrCode"
                x: 16
                y: 16
                width: 232
                height: 232
                payload: root.payload
                visible: valid
                Accessible.role: Accessible.Graphic
                Accessible.name: "支付二维码"
            }
            CaptionText {
                objectName: "qrFailed"
                anchors.fill: parent
                anchors.margins: 16
                visible: !code.valid
                text: "二维码生成失败，请改用其他支付方式"
                color: "black"
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }

        CaptionText {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: "支付完成后返回此页下拉刷新，权益会自动到账"
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }

        GhostButton {
            objectName: "qrClose"
            Layout.alignment: Qt.AlignHCenter
            title: "关闭"
            icon: "xmark"
            tint: Palette.textSecondary
            onClicked: root.close()
        }
    }
}
