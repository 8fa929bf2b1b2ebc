import QtQuick
OpsGallery {
    tab: "subAccounts"
    reply: ({ items: [{ id: 12, username: "ops-li", is_active: true }],
              software: [{ id: 7, name: "剪辑大师" }, { id: 9, name: "记账本 Pro" }, { id: 11, name: "云同步助手" }] })
    after: function (view) {
        const ops = view.section.ops
        ops.toggleCreate()
        ops.username = "ops-zhou"
        ops.email = "zhou@vendor.example"
        ops.code = "318204"
        ops.password = "s3cret-pass"
        ops.toggleInstance(1)
    }
    errorToast: "请完整填写并至少选择一个授权实例"
}
