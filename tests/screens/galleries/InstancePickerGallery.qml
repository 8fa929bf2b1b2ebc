import Vantrel
import QtQuick

// The instance picker with one row chosen.
Item {
    width: 390
    height: 844
    BehindSheet { anchors.fill: parent }
    InstanceSelectionSheet {
        presented: true
        title: "选择实例"
        selectedID: 2
        instances: [
            { id: 1, name: "桌面客户端" },
            { id: 2, name: "桌面客户端 Pro" },
            { id: 3, name: "一个名字非常非常长的实例，用来检查换行是否正常显示而不是被截断" },
            { id: 4, name: "Android App" },
            { id: 5, name: "插件市场" },
            { id: 6, name: "测试环境" }
        ]
    }
}
