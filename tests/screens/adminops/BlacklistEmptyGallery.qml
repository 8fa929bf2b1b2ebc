import QtQuick
OpsGallery {
    tab: "deviceBlacklist"
    superadmin: false
    reply: ({ items: [] })
}
