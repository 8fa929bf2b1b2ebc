import Vantrel
import QtQuick

// A confirmation with one line of input.
Item {
    id: page
    width: 390
    height: 844
    property string value: "VIP 客户"
    BehindSheet { anchors.fill: parent }
    ConfirmSheet {
        presented: true
        icon: "text.bubble.fill"
        tint: Palette.violet
        title: "批量设置备注"
        message: "将对 12 张卡密执行「批量设置备注」。"
        inputPlaceholder: "备注内容（留空则清空）"
        inputText: page.value
        confirmTitle: "批量设置备注"
    }
}
