import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The redemption code: collapsed to a hint, or a field with its confirm button.
GlassCard {
    id: root
    objectName: "redeemSection"

    required property BillingViewModel model

    spacing: 12

    SectionHeader {
        Layout.fillWidth: true
        title: "兑换码"
        trailing: Component {
            AbstractButton {
                objectName: "redeemToggle"
                Press.face: text
                onClicked: root.model.showRedeemField = !root.model.showRedeemField
                contentItem: CaptionText {
                    text: root.model.showRedeemField ? "收起" : "展开"
                    color: Palette.mint
                }
                background: null
            }
        }
    }

    CaptionText {
        Layout.fillWidth: true
        visible: !root.model.showRedeemField
        text: "有兑换码？展开后输入即可延长订阅"
        wrapMode: Text.Wrap
    }

    RowLayout {
        Layout.fillWidth: true
        visible: root.model.showRedeemField
        spacing: 8

        DarkTextField {
            objectName: "redeemField"
            Layout.fillWidth: true
            placeholder: "VANTREL-XXXX-XXXX-XXXX"
            // Every letter capitalised as it is typed.
            keyboard: Qt.ImhUppercaseOnly
            text: root.model.redeemCode
            onEdited: (text) => root.model.redeemCode = text
            onAccepted: root.model.redeemField()
        }
        AbstractButton {
            id: confirm
            objectName: "redeemConfirm"
            Press.face: text
            implicitWidth: 44
            implicitHeight: 44
            enabled: !root.model.isSubmitting
            opacity: enabled ? (down ? 0.8 : 1) : 0.5
            onClicked: root.model.redeemField()
            contentItem: Item {
                SymbolImage {
                    anchors.centerIn: parent
                    name: "checkmark"
                    size: 13
                    weight: Font.Bold
                    color: Palette.onPrimary
                }
            }
            background: Rectangle {
                radius: 13
                color: Palette.accent
            }
        }
    }
    CaptionText {
        Layout.fillWidth: true
        visible: root.model.showRedeemField
        text: "兑换成功后订阅时长会自动累加"
        font.pixelSize: 10
    }
}
