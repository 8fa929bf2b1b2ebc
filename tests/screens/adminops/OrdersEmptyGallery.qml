import QtQuick
OpsGallery {
    tab: "orders"
    superadmin: true
    reply: ({})
}
