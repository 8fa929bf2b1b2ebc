.pragma library
// Recorded replies of the two security endpoints, replayed into the real screen model.

function ago(minutes) {
    return new Date(Date.now() - minutes * 60000).toISOString()
}

function summary(critical) {
    return { code: 0, data: {
        banned_ips: 12, banned_hwids: 7, banned_cards: 31, incidents_window: 14,
        incidents_critical: critical, incidents_7d: 63, window_hours: 24,
        top_reasons: [
            { reason_code: "memory_injection", label: "内存注入", count: 9 },
            { reason_code: "debugger_detected", label: "检测到调试器", count: 6 },
            { reason_code: "abnormal_rate", label: "验证频率异常", count: 3 },
            { reason_code: "replay_attack", label: "", count: 0 }
        ],
        recent: [] } }
}

function page() {
    return { code: 0, data: { total: 63, page: 1, size: 20, items: [
        { id: 63, timestamp: ago(3), reason_code: "memory_injection", reason_label: "内存注入", severity: "critical",
          action_label: "封禁机器码", ip: "203.0.113.24", hwid: "9F3A6C1E44B2D0A7C85E1F90B3D2A4C6", software_name: "Vantrel 桌面助手" },
        { id: 62, timestamp: ago(47), reason_code: "debugger_detected", reason_label: "检测到调试器", severity: "HIGH",
          action_label: "Auto-ban", ip: "198.51.100.7", hwid: "", software_name: "云剪辑 Pro" },
        { id: 61, timestamp: ago(180), reason_code: "abnormal_rate", reason_label: "验证频率异常", severity: "medium",
          action_label: "拦截请求", ip: "192.0.2.80", hwid: "", software_name: "批量改图工具" },
        { id: 60, timestamp: ago(600), reason_code: "replay_attack", reason_label: "", severity: "low",
          action_label: "Blocked", ip: "", hwid: "0B7E5D2C9A41F3E8B6D0C2A4E6F81357", software_name: "数据采集器（测试）" },
        { id: 59, timestamp: ago(1500), reason_code: "signature_tamper", reason_label: "签名被篡改", severity: "notice",
          action_label: "仅记录", ip: "198.51.100.99", hwid: "", software_name: "" },
        { id: 58, timestamp: ago(4000), reason_code: "hwid_spoof", reason_label: "机器码伪造", severity: "",
          action_label: "", ip: "", hwid: "", software_name: "Vantrel 桌面助手" }
    ] } }
}

function quietSummary() {
    return { code: 0, data: { banned_ips: 0, banned_hwids: 0, banned_cards: 0, incidents_window: 0,
        incidents_critical: 0, incidents_7d: 0, window_hours: 24, top_reasons: [], recent: [] } }
}

function emptyPage() {
    return { code: 0, data: { total: 0, page: 1, size: 20, items: [] } }
}

// Counts as the back end may send them as text, beyond 2^53.
function hugeSummary() {
    return { code: 0, data: {
        banned_ips: "9007199254740993", banned_hwids: "9223372036854775807", banned_cards: "123456789012345678",
        incidents_window: "9007199254740993", incidents_critical: "9223372036854775807", incidents_7d: "9007199254740993",
        window_hours: "720",
        top_reasons: [
            { reason_code: "memory_injection", label: "内存注入（含远程线程注入、模块替换与钩子篡改）", count: "9223372036854775807" },
            { reason_code: "debugger_detected", label: "检测到调试器", count: "9007199254740993" },
            { reason_code: "abnormal_rate", label: "验证频率异常", count: "1" }
        ],
        recent: [] } }
}
