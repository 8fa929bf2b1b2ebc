import Vantrel
import QtQuick

// A destructive confirmation without input.
Item {
    width: 390
    height: 844
    BehindSheet { anchors.fill: parent }
    ConfirmSheet {
        presented: true
        icon: "trash.fill"
        tint: Palette.coral
        title: "删除卡密"
        message: "删除后不可恢复，将影响 3 张卡密。"
        destructive: true
        confirmTitle: "删除卡密"
    }
}
