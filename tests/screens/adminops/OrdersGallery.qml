import QtQuick
OpsGallery {
    tab: "orders"
    superadmin: true
    reply: ({
        summary: { scope_label: "全部时间实收", amounts_yuan: { paid: "12860.00" },
                   counts: { all: 163, paid: 121, pending: 27, expired: 15 },
                   benchmarks: { today: { count: 4, amount_yuan: "396.00" }, month: { count: 38, amount_yuan: "3620.00" },
                                 year: { count: 121, amount_yuan: "12860.00" } } },
        total: 163,
        items: [
            { id: 501, status: "paid", status_label: "已支付", order_no_display: "VT20261215-0501", out_trade_no: "T501",
              amount_display: "¥99.00", plan_label: "月卡订阅", provider_label: "支付宝", owner_username: "vendor",
              paid_at: "2026-12-15T06:20:00Z" },
            { id: 500, status: "pending", status_label: "待支付", order_no_display: "VT20261215-0500", out_trade_no: "T500",
              amount_display: "¥269.00", plan_label: "季卡订阅", provider_label: "微信", owner_username: "",
              owner_id: 31, created_at: "2026-12-15T05:02:00Z" },
            { id: 499, status: "expired", status_label: "已过期", order_no_display: "VT20261214-0499", out_trade_no: "T499",
              amount_display: "¥99.00", plan_label: "月卡订阅", provider_label: "虎皮椒扫码", owner_username: "studio-lin-workshop",
              created_at: "2026-12-14T22:40:00Z" }
        ]
    })
}
