import QtQuick
OpsGallery {
    tab: "deviceBlacklist"
    superadmin: true
    reply: ({ items: [
        { id: 5, device_fp: "9f2c4e7a1b3d5f60718293a4b5c6d7e8f9a0b1c2d3e4f5061728394a5b6c7d8e", reason: "撞库" },
        { id: 4, device_fp: "a1b2c3d4e5f6", reason: "批量注册" },
        { id: 3, device_fp: "ffee00112233", reason: "" }
    ] })
}
