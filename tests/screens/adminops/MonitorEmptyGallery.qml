import QtQuick
OpsGallery {
    tab: "monitor"
    superadmin: true
    reply: ({})
    errorToast: "数据解析失败：响应非 JSON 对象"
}
