import Vantrel
import QtQuick
import QtQuick.Layouts

// Shown instead of channels and plans when no payment channel is configured.
GlassCard {
    id: root
    objectName: "offlineNotice"

    required property BillingViewModel model

    spacing: 12

    RowLayout {
        spacing: 8
        SymbolImage {
            name: "exclamationmark.circle.fill"
            color: Palette.amber
        }
        HeadingText {
            text: "在线支付未配置"
            font.pixelSize: 14
        }
    }
    CaptionText {
        Layout.fillWidth: true
        text: "后台尚未启用微信/支付宝渠道，可通过兑换码或作者店铺完成续费。"
        wrapMode: Text.Wrap
    }
    GhostButton {
        objectName: "offlineShopButton"
        visible: root.model.shopVisible
        title: root.model.shopButtonTitle
        icon: "bag.fill"
        tint: Palette.mint
        onClicked: root.model.openShop()
    }
    CaptionText {
        Layout.fillWidth: true
        visible: root.model.shopVisible && root.model.catalog.shop.note.length > 0
        text: root.model.catalog.shop.note
        font.pixelSize: 10
        wrapMode: Text.Wrap
    }
}
