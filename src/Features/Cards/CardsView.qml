import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The card tab: the status chips, search and select mode over the card list, the batch bar of select
// mode, and the six sheets. Its state and rules live in CardsViewModel and CardsScreenState.
Item {
    id: root
    objectName: "cardsView"

    property var goToTab: null
    readonly property alias model: viewModel
    readonly property alias screenState: screen

    readonly property var statuses: [CardStatus.All, CardStatus.Unused, CardStatus.Used, CardStatus.Expired, CardStatus.Banned]

    CardsViewModel { id: viewModel }
    CardsScreenState {
        id: screen
        model: viewModel
    }

    /// The shell calls this each time the tab is selected: the first load, or again while none succeeded.
    function tabBecameCurrent() {
        viewModel.loadIfNeeded()
    }

    function subtitle() {
        if (viewModel.isSelecting)
            return "已选 " + viewModel.selectionCount + " / " + viewModel.cardCount + " 张"
        return "共 " + viewModel.counts.all + " 张 · 未使用 " + viewModel.counts.unused + " 张"
    }

    ScreenBackground {}

    ScreenScaffold {
        id: scaffold
        objectName: "cardsScaffold"
        anchors.fill: parent
        title: "卡密管理"
        subtitle: root.subtitle()
        refreshAction: function() { viewModel.loadTask() }

        ColumnLayout {
            anchors.fill: parent
            spacing: 10

            ChipSelector {
                objectName: "statusChips"
                Layout.fillWidth: true
                items: root.statuses
                title: function(status) { return CardPresentation.chipTitle(status) }
                count: function(status) { return viewModel.counts.count(status) }
                selection: viewModel.status
                onActivated: (status) => viewModel.status = status
            }

            RowLayout {
                objectName: "toolbarRow"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                spacing: 8

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: searchRow.implicitHeight + 18
                    radius: 12
                    color: Palette.surface

                    RowLayout {
                        id: searchRow
                        anchors.fill: parent
                        anchors.leftMargin: 11
                        anchors.rightMargin: 11
                        spacing: 8
                        SymbolImage {
                            name: "magnifyingglass"
                            size: 12
                            color: Palette.textTertiary
                        }
                        BareTextField {
                            id: searchField
                            objectName: "searchField"
                            Layout.fillWidth: true
                            text: viewModel.searchText
                            placeholderText: "搜索卡密 / 实例 / IP / 备注"
                            font.pixelSize: 13
                            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhPreferUppercase
                            onTextEdited: viewModel.searchText = text
                        }
                    }
                }
                AbstractButton {
                    objectName: "selectModeButton"
                    implicitWidth: 36
                    implicitHeight: 36
                    contentItem: Item {
                        SymbolImage {
                            anchors.centerIn: parent
                            name: viewModel.isSelecting ? "xmark" : "checklist"
                            size: 13
                            weight: Font.Bold
                            color: viewModel.isSelecting ? Palette.onPrimary : Palette.textSecondary
                        }
                    }
                    background: Rectangle {
                        radius: 12
                        color: viewModel.isSelecting ? Palette.accent : Palette.surface
                    }
                    onClicked: screen.toggleSelectMode()
                }
                AbstractButton {
                    objectName: "addButton"
                    implicitWidth: 36
                    implicitHeight: 36
                    contentItem: Item {
                        SymbolImage {
                            anchors.centerIn: parent
                            name: "plus"
                            size: 14
                            weight: Font.Bold
                            color: Palette.onPrimary
                        }
                    }
                    background: Rectangle {
                        radius: 12
                        color: Palette.accent
                    }
                    onClicked: screen.openActions()
                }
            }

            ContentStateView {
                id: content
                Layout.fillWidth: true
                Layout.fillHeight: true
                model: viewModel
                namePrefix: "cards"
                loadingText: "读取卡密数据"
                emptyIcon: "key"
                emptyTitle: viewModel.cardCount === 0 ? "还没有卡密" : "没有匹配的卡密"
                emptyMessage: viewModel.cardCount === 0 ? "生成第一批卡密开始分发授权" : null
                emptyActionTitle: viewModel.cardCount === 0 ? "生成卡密" : null
                emptyAction: viewModel.cardCount === 0 ? function() { screen.openGenerate() } : null

                ListView {
                    id: list
                    objectName: "cardList"
                    anchors.fill: parent
                    clip: true
                    model: viewModel.list
                    reuseItems: true
                    cacheBuffer: 400
                    spacing: 10
                    topMargin: 6
                    // Room below the last row; in select mode the bar lies over the lower part of the list.
                    bottomMargin: viewModel.isSelecting ? 221 : 116
                    boundsBehavior: Flickable.DragAndOvershootBounds
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    Behavior on bottomMargin { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

                    delegate: CardRow {
                        width: ListView.view.width - 40
                        x: 20
                        selecting: viewModel.isSelecting
                        onTapped: screen.rowTapped(card)
                        onLongPressed: screen.rowLongPressed(card)
                        onCopyRequested: screen.copyKey(key)
                    }
                }
                PullToRefresh {
                    flickable: list
                    enabled: content.showsContent
                    refresh: function() { return viewModel.loadTask() }
                }
            }
        }
    }

    CardBatchBar {
        id: batchBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 92
        model: viewModel
        screenState: screen
        visible: opacity > 0
        opacity: viewModel.isSelecting ? 1 : 0
        // Slides from and to the bottom edge as it fades.
        transform: Translate {
            y: viewModel.isSelecting ? 0 : batchBar.height + batchBar.anchors.bottomMargin
            Behavior on y { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        }
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    }

    // The six sheets, each built the first time it is asked for, bound to its state and writing it back when it
    // goes away.
    LazySheet {
        wanted: screen.showGenerate
        sourceComponent: CardGenerateView {
            objectName: "generateSheet"
            presented: screen.showGenerate
            model: viewModel
            onClosed: screen.showGenerate = false
        }
    }
    LazySheet {
        wanted: screen.showActions
        sourceComponent: CardActionsPanel {
            objectName: "actionsPanel"
            presented: screen.showActions
            visibleCount: viewModel.filteredCount
            totalCount: viewModel.cardCount
            onGenerate: screen.panelGenerate()
            onImportCards: screen.panelImport()
            onCopyList: screen.panelCopy()
            onClosed: screen.showActions = false
        }
    }
    LazySheet {
        wanted: screen.actionTarget !== undefined && screen.actionTarget !== null
        sourceComponent: CardQuickActionsSheet {
            objectName: "quickActionsSheet"
            screen: root.screenState
        }
    }
    LazySheet {
        wanted: screen.showImport
        sourceComponent: CardImportView {
            objectName: "importSheet"
            presented: screen.showImport
            model: viewModel
            onClosed: screen.showImport = false
        }
    }
    LazySheet {
        wanted: screen.detailCard !== undefined && screen.detailCard !== null
        sourceComponent: CardDetailView {
            objectName: "detailSheet"
            presented: screen.detailCard !== undefined && screen.detailCard !== null
            target: screen.detailCard
            loadedAt: viewModel.loadedAt
            onCommand: (command) => screen.detailCommand(command)
            onClosed: screen.clearDetailCard()
        }
    }
    LazySheet {
        wanted: screen.hasPendingCommand
        sourceComponent: ConfirmSheet {
            id: confirmSheet
            objectName: "commandConfirm"
            // What the sheet shows stays put while it slides away after the command was taken or dropped.
            property int shownCommand: CardCommand.Activate
            property string shownMessage
            presented: screen.hasPendingCommand
            icon: CardPresentation.commandIcon(shownCommand)
            tint: Palette[CardPresentation.commandTint(shownCommand)]
            title: CardPresentation.commandTitle(shownCommand)
            message: shownMessage
            destructive: CardPresentation.commandDestructive(shownCommand)
            inputPlaceholder: CardPresentation.commandPlaceholder(shownCommand)
            inputText: screen.commandValue
            confirmTitle: "确认执行"
            onInputEdited: (text) => screen.commandValue = text
            onConfirm: screen.confirmPendingCommand()
            onClosed: screen.dismissPendingCommand()

            function showPending() {
                if (!screen.hasPendingCommand)
                    return
                shownCommand = screen.pendingCommand
                shownMessage = screen.commandAlertMessage
            }
            Component.onCompleted: showPending()

            Connections {
                target: screen
                function onPendingCommandChanged() { confirmSheet.showPending() }
            }
        }
    }
}
