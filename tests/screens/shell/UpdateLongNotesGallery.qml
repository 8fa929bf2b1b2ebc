import Vantrel
import QtQuick

// An optional update whose release notes are longer than the notes box, which scrolls.
Item {
    width: 390
    height: 844
    MainShell { anchors.fill: parent }
    UpdatePromptSheet {
        presented: true
        currentVersion: "1.8.1"
        info: ({
            forceUpdate: false,
            latestVersion: "2.0.0",
            updateURL: "/download/ios?version=2.0.0",
            updateContent: [
                "【新增】卡密列表支持按备注、实例和首次使用 IP 组合搜索，搜索结果可直接批量导出为 CSV 文件",
                "【新增】仪表盘显示近 7 天验证量趋势与在线设备峰值",
                "【新增】公告支持定时发布与置顶，置顶公告在客户端首页优先展示",
                "【优化】批量生成 10000 张卡密的耗时缩短约 60%，生成后可一键复制全部卡密",
                "【优化】安全中心的封禁记录按时间倒序排列，并显示触发规则的名称",
                "【修复】深色模式下部分说明文字对比度不足的问题",
                "【修复】导入预览在超长列表时滚动卡顿的问题",
                "【修复】会话过期后再次登录偶尔停留在加载页的问题",
                "A very long line without any break to check wrapping: https://example.invalid/releases/2.0.0/notes?channel=stable&platform=ios"
            ].join("\n")
        })
    }
}
