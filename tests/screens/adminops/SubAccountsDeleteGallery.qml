import QtQuick
OpsGallery {
    tab: "subAccounts"
    reply: ({ items: [{ id: 12, username: "ops-li", is_active: true }, { id: 13, username: "ops-wang", is_active: false }] })
    after: function (view) { view.section.ops.askDelete(0) }
}
