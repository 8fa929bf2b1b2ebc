.pragma library
// Recorded replies of the three renewal endpoints, replayed into the real screen model.

function ago(hours) {
    return new Date(Date.now() - hours * 3600000).toISOString()
}

function status() {
    return { active: true, on_trial: false, plan: "monthly", expires_at: new Date(Date.now() + 12 * 86400000).toISOString(),
             days_left: 12 }
}

function catalog() {
    return { plans: [
                { plan: "monthly", label: "月卡订阅", price_fen: 2990, days: 30, tag: "" },
                { plan: "quarterly", label: "季卡订阅", price_fen: 7990, days: 90, tag: "热门" },
                { plan: "yearly", label: "年卡订阅", price_fen: 26800, days: 365, tag: "省 25%" }],
             wechat_configured: true, alipay_configured: true, xunhupay_configured: true, opcpay_configured: true,
             default_provider: "alipay",
             shop: { enabled: true, url: "https://shop.alipay.com/vantrel", label: "卡密商城", note: "也可在商城购买兑换码，付款后自动发货" } }
}

function orders() {
    return { orders: [
        { out_trade_no: "VT20261215213000A1B2C3D4", plan: "monthly", amount_fen: 2990, status: "pending", created_at: ago(0.5) },
        { out_trade_no: "VT20261127091200E5F6A7B8", plan: "monthly", amount_fen: 2990, status: "paid", created_at: ago(18 * 24) },
        { out_trade_no: "VT20261027184500C9D0E1F2", plan: "monthly", amount_fen: 2990, status: "PAID", created_at: ago(49 * 24) },
        { out_trade_no: "VT20261024120000A3B4C5D6", plan: "quarterly", amount_fen: 7990, status: "expired", created_at: ago(52 * 24) },
        { out_trade_no: "VT20260926080000E7F8A9B0", plan: "monthly", amount_fen: 0, status: "paid", created_at: ago(80 * 24) }
    ] }
}

function offlineCatalog() {
    return { plans: catalog().plans, default_provider: "alipay",
             shop: { enabled: true, url: "https://shop.alipay.com/vantrel", label: "", note: "店铺支持支付宝、微信付款，兑换码即时发放。" } }
}
