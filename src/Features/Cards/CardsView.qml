import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The card tab: the status chips, search and select mode over the card list, the batch bar of select
// mode, and the six sheets. Its state and rules live in CardsViewModel and CardsScreenState.
ShellTab {
    id: root
    objectName: "cardsView"

    readonly property alias model: viewModel
    /// Which sheet is up, select mode, the staged command; what each tap and sheet action does.
    readonly property CardsScreenState screen: CardsScreenState { model: viewModel }

    readonly property var statuses: [CardStatus.All, CardStatus.Unused, CardStatus.Used, CardStatus.Expired, CardStatus.Banned]

    CardsViewModel { id: viewModel }

    // The first load, or again while none succeeded.
    onTabBecameCurrent: viewModel.loadIfNeeded()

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
                    Press.face: text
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
                    onClicked: root.screen.toggleSelectMode()
                }
                AbstractButton {
                    objectName: "addButton"
                    Press.face: text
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
                    onClicked: root.screen.openActions()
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
                emptyAction: viewModel.cardCount === 0 ? function() { root.screen.openGenerate() } : null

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
                        onTapped: root.screen.rowTapped(card)
                        onLongPressed: root.screen.rowLongPressed(card)
                        onCopyRequested: root.screen.copyKey(key)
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
        screen: root.screen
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
        wanted: root.screen.showGenerate
        sourceComponent: CardGenerateView {
            objectName: "generateSheet"
            presented: root.screen.showGenerate
            model: viewModel
            onClosed: root.screen.showGenerate = false
        }
    }
    LazySheet {
        wanted: root.screen.showActions
        sourceComponent: CardActionsPanel {
            objectName: "actionsPanel"
            presented: root.screen.showActions
            visibleCount: viewModel.filteredCount
            totalCount: viewModel.cardCount
            onGenerate: root.screen.panelGenerate()
            onImportCards: root.screen.panelImport()
            onCopyList: root.screen.panelCopy()
            onClosed: root.screen.showActions = false
        }
    }
    LazySheet {
        wanted: root.screen.actionTarget !== undefined && root.screen.actionTarget !== null
        sourceComponent: CardQuickActionsSheet {
            objectName: "quickActionsSheet"
            screen: root.screen
        }
    }
    LazySheet {
        wanted: root.screen.showImport
        sourceComponent: CardImportView {
            objectName: "importSheet"
            presented: root.screen.showImport
            model: viewModel
            onClosed: root.screen.showImport = false
        }
    }
    LazySheet {
        wanted: root.screen.detailCard !== undefined && root.screen.detailCard !== null
        sourceComponent: CardDetailView {
            objectName: "detailSheet"
            presented: root.screen.detailCard !== undefined && root.screen.detailCard !== null
            target: root.screen.detailCard
            loadedAt: viewModel.loadedAt
            onCommand: (command) => root.screen.detailCommand(command)
            onClosed: root.screen.clearDetailCard()
        }
    }
    LazySheet {
        wanted: root.screen.hasPendingCommand
        sourceComponent: ConfirmSheet {
            id: confirmSheet
            objectName: "commandConfirm"
            // What the sheet shows stays put while it slides away after the command was taken or dropped.
            property int shownCommand: CardCommand.Activate
            property string shownMessage
            presented: root.screen.hasPendingCommand
            icon: CardPresentation.commandIcon(shownCommand)
            tint: Palette[CardPresentation.commandTint(shownCommand)]
            title: CardPresentation.commandTitle(shownCommand)
            message: shownMessage
            destructive: CardPresentation.commandDestructive(shownCommand)
            inputPlaceholder: CardPresentation.commandPlaceholder(shownCommand)
            inputText: root.screen.commandValue
            confirmTitle: "确认执行"
            onInputEdited: (text) => root.screen.commandValue = text
            onConfirm: root.screen.confirmPendingCommand()
            onClosed: root.screen.dismissPendingCommand()

            function showPending() {
                if (!root.screen.hasPendingCommand)
                    return
                shownCommand = root.screen.pendingCommand
                shownMessage = root.screen.commandAlertMessage
            }
            Component.onCompleted: showPending()

            Connections {
                target: root.screen
                function onPendingCommandChanged() { confirmSheet.showPending() }
            }
        }
    }
}
