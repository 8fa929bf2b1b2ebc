import QtQuick
TenantsGallery {
    after: function (view) {
        const ops = view.section.ops
        ops.toggleSettings(1)
        ops.newPwInput = "newpass-2026"
        ops.askReset(1)
    }
}
