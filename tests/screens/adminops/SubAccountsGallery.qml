import QtQuick
OpsGallery {
    tab: "subAccounts"
    reply: ({
        items: [
            { id: 12, username: "ops-li", is_active: true },
            { id: 13, username: "ops-wang", is_active: 1 },
            { id: 17, username: "support-zhao", is_active: false }
        ],
        software: [{ id: 7, name: "剪辑大师" }, { id: 9, name: "记账本 Pro" }, { id: 11, name: "云同步助手" }]
    })
}
