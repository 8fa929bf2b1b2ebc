import QtQuick
OpsGallery {
    tab: "verifyLogs"
    reply: ({ stats: { total: 2, success: 1, failed: 1 }, total: 2,
              items: [{ result: "success", outcome_label: "通过", software_name: "剪辑大师", timestamp: "2026-12-15T08:12:44Z",
                        reason_display: "校验通过", card_key_masked: "VT1A****9XQZ", ip: "113.87.20.14" }] })
    errorToast: "数据解析失败：响应非 JSON 对象"
}
