import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Subscription orders: the summary card, the filter card, the command bar, then the orders in pages of 40.
OpsSectionList {
    id: root
    objectName: "ordersSection"

    readonly property alias ops: ops
    sectionModel: ops
    loadingText: "正在拉取订阅订单…"
    emptyText: "暂无符合筛选条件的订阅订单"

    SubscriptionOrdersSectionModel {
        id: ops
        reloadTick: root.reloadTick
        autoLoad: root.autoLoad
    }

    readonly property var periodChips: [
        { label: "全部时间", value: "" }, { label: "今天", value: "today" }, { label: "近7天", value: "7d" },
        { label: "本月", value: "month" }, { label: "今年", value: "year" }
    ]
    readonly property var channelChips: [
        { label: "全部通道", value: "" }, { label: "一人付", value: "opcpay" }, { label: "微信", value: "wechat" },
        { label: "支付宝", value: "alipay" }, { label: "虎皮椒", value: "xunhupay" }, { label: "兑换码", value: "redeem" }
    ]

    model: ops.orders

    // One period benchmark: its count and amount; a tap shows that period's paid orders, or all again.
    component BenchChip: AbstractButton {
        id: benchChip
        Press.face: text
        property var bench: ({ key: "", caption: "", amount: "", active: false })
        objectName: "orderBench-" + benchChip.bench.key
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        leftPadding: 8
        rightPadding: 8
        topPadding: 7
        bottomPadding: 7
        opacity: down ? 0.7 : 1
        contentItem: Column {
            spacing: 2
            Text {
                width: parent.width
                text: benchChip.bench.caption
                textFormat: Text.PlainText
                color: Palette.textTertiary
                font.pixelSize: 10
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                text: benchChip.bench.amount
                textFormat: Text.PlainText
                color: benchChip.bench.active ? Palette.accent : Palette.textPrimary
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
        background: Rectangle {
            radius: 10
            color: benchChip.bench.active ? Palette.withOpacity(Palette.accent, 0.14) : Palette.backgroundLift
        }
        onClicked: ops.tapBenchmark(benchChip.bench.key)
    }

    component ChipStrip: Flickable {
        id: strip
        property var chips: []
        property string current
        signal chosen(string value)
        Layout.fillWidth: true
        implicitHeight: stripRow.implicitHeight
        contentWidth: stripRow.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: stripRow
            spacing: 6
            Repeater {
                model: strip.chips
                OpsChip {
                    required property var modelData
                    objectName: "orderChip-" + modelData.label
                    label: modelData.label
                    active: strip.current === modelData.value
                    onClicked: strip.chosen(modelData.value)
                }
            }
        }
    }

    header: OpsSectionHeader {
        list: root

        GlassCard {
            objectName: "ordersSummaryCard"
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        spacing: 2
                        Text {
                            text: ops.scopeLabel
                            textFormat: Text.PlainText
                            color: Palette.textTertiary
                            font.pixelSize: 11
                            font.weight: Font.Medium
                        }
                        Text {
                            objectName: "ordersPaidAmount"
                            text: "¥" + ops.paidAmount
                            textFormat: Text.PlainText
                            color: Palette.positive
                            font.pixelSize: 22
                            font.weight: Font.DemiBold
                        }
                    }
                    Item { Layout.fillWidth: true }
                    StatusPill {
                        objectName: "ordersSummaryPill"
                        text: ops.summaryPill
                        color: Palette.textSecondary
                    }
                }
                HairlineDivider { Layout.fillWidth: true }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    BenchChip { bench: ops.benchmarks[0] }
                    BenchChip { bench: ops.benchmarks[1] }
                    BenchChip { bench: ops.benchmarks[2] }
                }
            }
        }

        GlassCard {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                OpsSearchRow {
                    section: ops
                    fieldName: "ordersSearchField"
                    buttonName: "ordersSearch"
                    placeholderText: "搜订单号 / 用户名"
                    OpsChip {
                        objectName: "ordersMoreFilters"
                        label: ops.filterChipLabel
                        active: ops.filterChipActive
                        onClicked: ops.toggleMoreFilters()
                    }
                }
                ChipStrip {
                    chips: ops.statusChips
                    current: ops.statusFilter
                    onChosen: (value) => ops.statusFilter = value
                }
                HairlineDivider {
                    Layout.fillWidth: true
                    visible: ops.showMoreFilters
                }
                ChipStrip {
                    visible: ops.showMoreFilters
                    chips: root.periodChips
                    current: ops.dateRange
                    onChosen: (value) => ops.dateRange = value
                }
                ChipStrip {
                    visible: ops.showMoreFilters
                    chips: root.channelChips
                    current: ops.providerFilter
                    onChosen: (value) => ops.providerFilter = value
                }
            }
        }

        Flickable {
            Layout.fillWidth: true
            implicitHeight: commandRow.implicitHeight
            contentWidth: commandRow.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: commandRow
                spacing: 8
                OpsBtn {
                    objectName: "ordersSelectPage"
                    visible: ops.selectionCount === 0
                    label: "全选本页"
                    onClicked: ops.selectAll()
                }
                OpsBtn {
                    objectName: "ordersReconcileRecent"
                    visible: ops.selectionCount === 0
                    enabled: !ops.sendingCommand
                    label: "对账待支付"
                    onClicked: ops.reconcileRecent()
                }
                OpsChip {
                    objectName: "ordersReset"
                    visible: ops.selectionCount === 0 && ops.showReset
                    label: "重置筛选"
                    onClicked: ops.reset()
                }
                Text {
                    visible: ops.selectionCount > 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: ops.selectionText
                    textFormat: Text.PlainText
                    color: Palette.textPrimary
                    font.pixelSize: 12
                    font.weight: Font.Medium
                }
                OpsBtn {
                    objectName: "ordersToggleAll"
                    visible: ops.selectionCount > 0
                    label: ops.allSelected ? "取消" : "全选"
                    onClicked: ops.allSelected ? ops.clearSelection() : ops.selectAll()
                }
                OpsBtn {
                    objectName: "ordersReconcile"
                    visible: ops.selectionCount > 0
                    enabled: !ops.sendingCommand
                    label: "对账"
                    onClicked: ops.reconcile()
                }
                OpsBtn {
                    objectName: "ordersMarkExpired"
                    visible: ops.selectionCount > 0
                    enabled: !ops.sendingCommand
                    label: "关单"
                    onClicked: ops.askMarkExpired()
                }
                OpsBtn {
                    objectName: "ordersDeleteUnpaid"
                    visible: ops.selectionCount > 0
                    enabled: !ops.sendingCommand
                    label: "清理"
                    danger: true
                    onClicked: ops.askDeleteUnpaid()
                }
            }
        }

        Item { implicitHeight: 0 }
    }

    delegate: OpsRowCard {
        id: row
        required property int index
        required property bool selected
        required property string orderNo
        required property string amount
        required property bool paid
        required property var metaParts
        required property string statusLabel
        required property string statusKind
        required property bool hasId
        objectName: "orderRow"

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            AbstractButton {
                objectName: "orderCheck"
                Press.face: text
                implicitWidth: 22
                implicitHeight: 22
                // An order without an id cannot be named in a command.
                enabled: row.hasId
                opacity: enabled ? 1 : 0.45
                contentItem: SymbolImage {
                    objectName: "orderCheckMark"
                    name: row.selected ? "checkmark.square.fill" : "square"
                    size: 18
                    color: row.selected ? Palette.accent : Palette.textTertiary
                }
                background: null
                onClicked: ops.toggleSelected(row.index)
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                RowLayout {
                    Layout.fillWidth: true
                    AbstractButton {
                        objectName: "orderCopy"
                        Press.face: text
                        Layout.fillWidth: true
                        contentItem: Row {
                            spacing: 4
                            Text {
                                text: row.orderNo
                                textFormat: Text.PlainText
                                color: Palette.textPrimary
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                font.family: Typography.mono
                                elide: Text.ElideRight
                            }
                            SymbolImage {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "doc.on.doc"
                                size: 10
                                color: Palette.textTertiary
                            }
                        }
                        background: null
                        onClicked: ops.copyTradeNo(row.index)
                    }
                    Text {
                        text: row.amount
                        textFormat: Text.PlainText
                        color: row.paid ? Palette.positive : Palette.textPrimary
                        font.pixelSize: 14
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    // Owner, plan, channel and time wrap whole at their separators when the line is short of
                    // room, so the time is never cut; only a piece wider than the whole line is shortened.
                    Flow {
                        id: metaFlow
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignVCenter
                        Repeater {
                            model: row.metaParts
                            Text {
                                required property string modelData
                                required property int index
                                objectName: "orderMetaPart"
                                width: Math.min(implicitWidth, metaFlow.width)
                                text: modelData + (index < row.metaParts.length - 1 ? " · " : "")
                                textFormat: Text.PlainText
                                color: Palette.textSecondary
                                font.pixelSize: 11
                                font.weight: Font.Medium
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                    StatusPill {
                        text: row.statusLabel
                        color: row.statusKind === "paid" ? Palette.positive
                              : row.statusKind === "pending" ? Palette.amber : Palette.textTertiary
                    }
                }
            }
        }
    }

    footer: OpsPagerFooter {
        list: root
    }
}
