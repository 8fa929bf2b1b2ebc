import QtQuick
OpsGallery {
    tab: "verifyLogs"
    reply: ({
        stats: { total: 1284, success: 1179, failed: 105 }, total: 1284,
        items: [
            { result: "success", outcome_label: "通过", software_name: "剪辑大师", timestamp: "2026-12-15T08:12:44Z",
              reason_display: "校验通过", card_key_masked: "VT1A****9XQZ", ip: "113.87.20.14" },
            { result: "failed", outcome_label: "拒绝", software_name: "记账本 Pro", timestamp: "2026-12-15T08:10:02Z",
              reason_display: "机器码与首次绑定不一致（已绑定其他设备）", card_key_masked: "VT7K****2MPA", ip: "223.104.63.201" },
            { result: "failed", outcome_label: "拒绝", software_name: "剪辑大师", timestamp: "2026-12-15T07:58:31Z",
              reason_display: "卡密已过期", card_key_masked: "VT3C****8HDL", ip: "36.112.9.77" },
            { result: "success", outcome_label: "通过", software_name: "云同步助手", timestamp: "2026-12-15T07:41:19Z",
              reason_display: "首次激活成功", card_key_masked: "VT9E****4QWN", ip: "117.136.38.160" }
        ]
    })
}
