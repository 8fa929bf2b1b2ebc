import Vantrel
import QtQuick

// An optional update with release notes, over the tab shell.
Item {
    width: 390
    height: 844
    MainShell { anchors.fill: parent }
    UpdatePromptSheet {
        presented: true
        currentVersion: "1.8.1"
        info: ({
            forceUpdate: false,
            latestVersion: "1.9.0",
            updateURL: "/download/ios?version=1.9.0",
            updateContent: "· 卡密列表支持按备注搜索\n· 批量生成后可直接复制全部卡密\n· 修复深色模式下部分文字对比度不足的问题\n· 修复导入预览在长列表时滚动卡顿"
        })
    }
}
