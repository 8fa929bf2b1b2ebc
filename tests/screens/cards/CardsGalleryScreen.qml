import Vantrel
import VantrelScreens
import QtQuick

// The card tab with demo cards, for the card galleries. `setUp` runs once the screen is built.
Item {
    id: root
    width: 390
    height: 844

    property bool withCards: true
    property var setUp: null
    readonly property alias view: cards

    readonly property string demoCards: JSON.stringify([
        { id: 1, key: "VT-8K2M-QX9P-44LD", status: "unused", software: "演示软件", duration_unit: "day", duration_value: 30, expire_date: "2027-01-15 08:00:00" },
        { id: 2, key: "VT-3J7N-LM2Q-88ZA", status: "used", software: "演示软件", duration_unit: "month", duration_value: 3, expire_date: "2027-03-01 00:00:00", first_ip: "203.0.113.7", remarks: "渠道 A · 首批" },
        { id: 3, key: "VIP-LONGPREFIX-2026-ABCDEFGHJKLMNPQRSTUV-XYZ", status: "expired", software: "一个名字很长很长的实例，用来看换行和截断", duration_unit: "hour", duration_value: 8, expire_date: "2026-11-02 10:30:00", remarks: "这是一条很长的备注，标记了渠道、批次、以及负责人的名字，应当只占一行并被截断" },
        { id: 4, key: "VT-9QWE-RTYU-1234", status: "BANNED", software: "", duration_unit: "permanent", duration_value: 0 },
        { id: 5, key: "VT-ZX12-CV34-BN56", status: "used", software: "桌面客户端（华东区域生产环境的第二套实例）", duration_unit: "day", duration_value: 7, expire_date: "", first_ip: "2001:db8::1", remarks: "渠道 C · 第三批 · 华东代理商老王的客户们" },
        { id: 6, key: "VT-ASDF-GHJK-7788", status: "unused", software: "桌面客户端", duration_unit: "permanent", duration_value: 0, remarks: "赠送" },
        { id: 7, key: "VT-POIU-YTRE-0099", status: "unknown-word", software: "演示软件", duration_unit: "day", duration_value: 1, expire_date: "2026-12-16 09:00:00" }
    ])
    readonly property string demoCounts: JSON.stringify({ counts: { all: 1280, unused: 452, used: 610, expired: 131, banned: 87 } })

    // First: the card tab reads the application's toast center as it is built.
    ScreenBackend {}

    CardsView {
        id: cards
        anchors.fill: parent
        anchors.topMargin: 47
    }

    Component.onCompleted: {
        if (withCards)
            screenFixtures.publishCards(cards.model, demoCards, demoCounts)
    }
    // Sheets open only once the window exists.
    Timer {
        interval: 50
        running: true
        onTriggered: if (typeof root.setUp === "function") root.setUp(cards)
    }
}
