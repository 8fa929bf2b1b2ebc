import Vantrel
import QtQuick

// The alert with a destructive action.
Item {
    width: 390
    height: 844
    BehindSheet { anchors.fill: parent }
    AlertDialog {
        presented: true
        title: "确认删除子账号"
        message: "确定删除子账号「ops-li」吗？该操作不可撤销。"
        confirmTitle: "删除"
        destructive: true
    }
}
