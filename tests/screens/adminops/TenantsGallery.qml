import QtQuick
OpsGallery {
    tab: "tenants"
    superadmin: true
    reply: ({ items: [
        { id: 2, username: "vendor", is_active: true, sub_active: true, sub_days_left: 27, software_count: 3, software_limit: 8, daily_card_limit: 0 },
        { id: 31, username: "studio-lin", is_active: true, sub_active: false, sub_days_left: 0, software_count: 1 },
        { id: 44, username: "spam-farm", is_active: false, sub_active: true, sub_days_left: 12, software_count: 5, software_limit: 5, daily_card_limit: 100 },
        { id: 52, username: "tools-chen", is_active: true, sub_active: true, sub_days_left: 203, software_count: 2, software_limit: 10, daily_card_limit: 500 }
    ] })
    after: function (view) { view.section.ops.toggleSettings(0) }
}
