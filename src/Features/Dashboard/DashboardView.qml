import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The first tab: subscription, figures, card statuses, quick actions, the super-administrator card and the
// version footer. Every figure and text comes from DashboardViewModel through DashboardFigures; the
// announcement list and the operations center open as full-height sheets, each built anew when it opens.
ShellTab {
    id: root
    objectName: "dashboardView"

    readonly property alias model: model
    readonly property alias actions: actions
    /// What the cards draw: the model, unless a screen gallery hands in fixed figures.
    property var source: model

    property bool showAnnouncements: false
    /// The operations center's section while its sheet is shown; "" when it is not.
    property string activeOpsTab: ""
    /// The arguments the open operations center was built with.
    property string opsInitialTab: ""
    property bool opsInitialSuperadmin: false

    readonly property var subscriptionCard: DashboardFigures.subscriptionCard(source.subscription)
    readonly property var statTexts: DashboardFigures.statTexts(source.stats)
    readonly property var statusRows: DashboardFigures.statusRows(source.counts)
    // The count as digits, never as a JavaScript number.
    readonly property string feedbackText: DashboardFigures.feedbackText(source.unreadFeedbackText)

    onTabBecameCurrent: model.tabBecameCurrent()
    onTabLeft: model.tabLeft()

    function reload() {
        return model.loadTask()
    }

    function openOps(tab) {
        opsInitialTab = tab
        opsInitialSuperadmin = source.isSuperadmin
        activeOpsTab = tab
    }

    function run(action) {
        if (action.kind === "tab") {
            goToTab(action.tab)
        } else if (action.kind === "announcements") {
            showAnnouncements = true
        } else if (action.kind === "ops") {
            openOps(action.opsTab)
        }
    }

    DashboardViewModel { id: model }
    DashboardActions { id: actions }

    ScreenBackground {}

    ScreenScaffold {
        id: scaffold
        objectName: "dashboardScaffold"
        anchors.fill: parent
        title: "数据面板"
        refreshAction: function() { root.reload() }
        signOutAction: function() { actions.signOut() }

        ScrollColumn {
            id: scroll
            objectName: "dashboardScroll"
            anchors.fill: parent

            ContentStateView {
                id: stateView
                Layout.fillWidth: true
                model: root.source
                namePrefix: "dashboard"
                loadingText: "正在拉取面板数据"
            }

            ColumnLayout {
                id: cards
                objectName: "dashboardCards"
                Layout.fillWidth: true
                spacing: 12
                visible: stateView.showsContent

                // Subscription.
                Rectangle {
                    objectName: "subscriptionCard"
                    Layout.fillWidth: true
                    implicitHeight: subscriptionColumn.implicitHeight + 36
                    radius: 14
                    color: Palette.surface
                    border.width: 1
                    border.color: Palette.stroke

                    ColumnLayout {
                        id: subscriptionColumn
                        anchors.fill: parent
                        anchors.margins: 18
                        spacing: 16

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8

                            ColumnLayout {
                                id: daysColumn
                                // What the pill leaves; a long day count shrinks to fit within it.
                                readonly property real room: Math.max(0, subscriptionColumn.width - pillBox.implicitWidth - 8)
                                Layout.alignment: Qt.AlignTop
                                Layout.fillWidth: true
                                Layout.minimumWidth: 0
                                Layout.maximumWidth: room
                                spacing: 4
                                Text {
                                    objectName: "subscriptionTitle"
                                    Layout.fillWidth: true
                                    text: root.subscriptionCard.title
                                    textFormat: Text.PlainText
                                    color: Palette.textSecondary
                                    font.pixelSize: 12
                                    font.weight: Font.Medium
                                    elide: Text.ElideRight
                                }
                                RowLayout {
                                    spacing: 5
                                    FigureText {
                                        objectName: "subscriptionDays"
                                        Layout.alignment: Qt.AlignBaseline
                                        Layout.preferredWidth: Math.min(implicitWidth, daysColumn.room - 24)
                                        text: root.subscriptionCard.days
                                        color: Palette.textPrimary
                                        font.pixelSize: 40
                                        font.weight: Font.DemiBold
                                        // Low enough that any 64-bit count, sign included, fits whole.
                                        minimumScale: 0.25
                                    }
                                    Text {
                                        Layout.alignment: Qt.AlignBaseline
                                        text: "天"
                                        textFormat: Text.PlainText
                                        color: Palette.textSecondary
                                        font.pixelSize: 13
                                        font.weight: Font.Medium
                                    }
                                }
                            }
                            Rectangle {
                                id: pillBox
                                Layout.alignment: Qt.AlignTop
                                implicitWidth: pill.implicitWidth
                                implicitHeight: pill.implicitHeight
                                radius: height / 2
                                color: Palette.backgroundLift
                                StatusPill {
                                    id: pill
                                    objectName: "subscriptionPill"
                                    anchors.fill: parent
                                    text: root.subscriptionCard.pillText
                                    color: Palette[root.subscriptionCard.pillColor]
                                }
                            }
                        }

                        Item {
                            objectName: "subscriptionProgress"
                            readonly property real progress: root.subscriptionCard.progress
                            Layout.fillWidth: true
                            implicitHeight: 6
                            Rectangle {
                                anchors.fill: parent
                                radius: 3
                                color: Palette.stroke
                            }
                            Rectangle {
                                objectName: "subscriptionProgressFill"
                                height: parent.height
                                width: Math.max(6, parent.width * parent.progress)
                                radius: 3
                                color: Palette.accent
                            }
                        }

                        RowLayout {
                            Layout.fillWidth: true
                            Text {
                                text: "到期"
                                textFormat: Text.PlainText
                                color: Palette.textTertiary
                                font.pixelSize: 11
                                font.weight: Font.Medium
                            }
                            Item { Layout.fillWidth: true }
                            Text {
                                objectName: "subscriptionExpiry"
                                text: root.subscriptionCard.expiry
                                textFormat: Text.PlainText
                                color: Palette.textSecondary
                                font.pixelSize: 11
                                font.weight: Font.Medium
                                font.family: Typography.mono
                            }
                        }
                    }
                }

                // Highlight figures.
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 10

                    HighlightStatCard {
                        objectName: "todayAccessCard"
                        Layout.fillWidth: true
                        value: root.statTexts.todayAccess
                        unit: "次"
                        title: "今日验证访问"
                        caption: root.statTexts.caption
                        icon: "bolt.fill"
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        StatTile {
                            objectName: "onlineCardsTile"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            value: root.statTexts.onlineCards
                            label: "在线卡密"
                            icon: "dot.radiowaves.left.and.right"
                            tint: Palette.mint
                        }
                        StatTile {
                            objectName: "activeCardsTile"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            value: root.statTexts.activeCards
                            label: "活跃卡密"
                            icon: "checkmark.seal.fill"
                            tint: Palette.sky
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        StatTile {
                            objectName: "totalUsersTile"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            value: root.statTexts.totalUsers
                            label: "用户总数"
                            icon: "person.2.fill"
                            tint: Palette.coral
                        }
                        StatTile {
                            objectName: "totalSoftwareTile"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            value: root.statTexts.totalSoftware
                            label: "实例数量"
                            icon: "shippingbox.fill"
                            tint: Palette.violet
                        }
                    }
                }

                // Card statuses.
                GlassCard {
                    objectName: "statusBreakdown"
                    Layout.fillWidth: true

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 14

                        SectionHeader {
                            Layout.fillWidth: true
                            title: "卡密状态分布"
                        }

                        Repeater {
                            model: root.statusRows
                            ColumnLayout {
                                id: statusRow
                                required property var modelData
                                objectName: "statusRow-" + modelData.status
                                Layout.fillWidth: true
                                spacing: 6

                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 8
                                    Rectangle {
                                        implicitWidth: 7
                                        implicitHeight: 7
                                        radius: 3.5
                                        color: Palette[statusRow.modelData.color]
                                    }
                                    Text {
                                        text: statusRow.modelData.label
                                        textFormat: Text.PlainText
                                        color: Palette.textSecondary
                                        font.pixelSize: 12
                                        font.weight: Font.Medium
                                    }
                                    Item { Layout.fillWidth: true }
                                    Text {
                                        objectName: "statusCount"
                                        Layout.maximumWidth: 190
                                        text: statusRow.modelData.count
                                        textFormat: Text.PlainText
                                        color: Palette.textPrimary
                                        font.pixelSize: 12
                                        font.weight: Font.Medium
                                        font.family: Typography.mono
                                        elide: Text.ElideLeft
                                    }
                                    Text {
                                        objectName: "statusPercent"
                                        Layout.preferredWidth: 38
                                        horizontalAlignment: Text.AlignRight
                                        text: statusRow.modelData.percent
                                        textFormat: Text.PlainText
                                        color: Palette.textTertiary
                                        font.pixelSize: 9
                                        font.weight: Font.Medium
                                    }
                                }
                                Item {
                                    Layout.fillWidth: true
                                    implicitHeight: 5
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 2.5
                                        color: Palette.backgroundLift
                                    }
                                    // A share above 1 (counts beyond the total) fills the track and no more.
                                    Rectangle {
                                        objectName: "statusBar"
                                        height: parent.height
                                        width: Math.min(parent.width, Math.max(3, parent.width * statusRow.modelData.share))
                                        radius: 2.5
                                        color: Palette.withOpacity(Palette[statusRow.modelData.color], 0.8)
                                    }
                                }
                            }
                        }

                        RowLayout {
                            objectName: "feedbackLine"
                            Layout.fillWidth: true
                            visible: root.feedbackText.length > 0
                            spacing: 8
                            SymbolImage {
                                name: "tray.full.fill"
                                size: 12
                                color: Palette.amber
                            }
                            Text {
                                objectName: "feedbackText"
                                Layout.fillWidth: true
                                text: root.feedbackText
                                textFormat: Text.PlainText
                                color: Palette.amber
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }

                DashboardActionGrid {
                    objectName: "quickActions"
                    Layout.fillWidth: true
                    title: "快捷操作与管理"
                    actions: DashboardFigures.quickActions
                    onTriggered: (action) => root.run(action)
                }

                DashboardActionGrid {
                    objectName: "superadminCard"
                    Layout.fillWidth: true
                    visible: root.source.isSuperadmin
                    title: "超级管理员运营中心"
                    subtitle: "订单对账、租户管理、兑换码、监控与黑名单"
                    actions: DashboardFigures.superadminActions
                    onTriggered: (action) => root.run(action)
                }

                AbstractButton {
                    id: footer
                    objectName: "versionFooter"
                    Press.face: text
                    Layout.fillWidth: true
                    enabled: !actions.checkingUpdate
                    topPadding: 8
                    bottomPadding: 8
                    contentItem: Text {
                        objectName: "versionFooterText"
                        text: actions.checkingUpdate ? "正在检查更新…" : "v" + actions.appVersion + " · 检查更新"
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        color: Palette.textTertiary
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        font.family: Typography.mono
                    }
                    background: null
                    onClicked: actions.checkForUpdate()
                }
            }
        }

        PullToRefresh {
            objectName: "dashboardPull"
            flickable: scroll
            refresh: function() { return root.reload() }
        }
    }

    SheetFrame {
        id: announcementsSheet
        objectName: "announcementsSheet"
        detentHeight: 0
        leftPadding: 0
        rightPadding: 0
        bottomPadding: 0
        presented: root.showAnnouncements
        onAboutToShow: announcementsLoader.active = true
        onClosed: {
            root.showAnnouncements = false
            announcementsLoader.active = false
        }

        Loader {
            id: announcementsLoader
            objectName: "announcementsLoader"
            anchors.fill: parent
            active: false
            sourceComponent: AnnouncementsView {
                onCloseRequested: root.showAnnouncements = false
            }
        }
    }

    SheetFrame {
        id: opsSheet
        objectName: "opsSheet"
        detentHeight: 0
        leftPadding: 0
        rightPadding: 0
        bottomPadding: 0
        presented: root.activeOpsTab.length > 0
        onAboutToShow: opsLoader.active = true
        onClosed: {
            root.activeOpsTab = ""
            opsLoader.active = false
        }

        Loader {
            id: opsLoader
            objectName: "opsLoader"
            anchors.fill: parent
            active: false
            sourceComponent: AdminOpsView {
                initialSection: root.opsInitialTab
                initialSuperadmin: root.opsInitialSuperadmin
                onCloseRequested: root.activeOpsTab = ""
            }
        }
    }
}
