import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The instances tab: its frame with the search bar, the instance cards or a state view, and the four
// sheets (editor, delete confirmation, quick actions, maintenance). Every request goes through the viewModel.
ShellTab {
    id: root
    objectName: "instancesView"

    readonly property alias model: viewModel
    /// Which sheet is up and for which instance; what each sheet action does.
    readonly property InstancesScreenState screen: InstancesScreenState { model: viewModel }

    InstancesViewModel {
        id: viewModel
    }

    onTabBecameCurrent: viewModel.loadIfNeeded()
    function reload() { viewModel.loadTask() }
    function newInstance() { root.screen.newInstance() }
    function editInstance(instance) { root.screen.editInstance(instance) }
    function openMaintenance(instance) { root.screen.openMaintenance(instance) }

    ScreenBackground {}

    ScreenScaffold {
        id: scaffold
        anchors.fill: parent
        title: "实例管理"
        subtitle: viewModel.instanceCount + " 个实例 · " + viewModel.maintenanceCount + " 个维护中"
        refreshAction: function() { root.reload() }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RowLayout {
                objectName: "searchBar"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.bottomMargin: 12
                spacing: 10

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 40
                    radius: 14
                    color: Palette.surface
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 8
                        SymbolImage {
                            name: "magnifyingglass"
                            size: 13
                            color: Palette.textTertiary
                        }
                        BareTextField {
                            objectName: "searchField"
                            Layout.fillWidth: true
                            text: viewModel.searchText
                            onTextEdited: viewModel.searchText = text
                            placeholderText: "搜索实例名称或实例号"
                            font.pixelSize: 14
                            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                        }
                        AbstractButton {
                            objectName: "searchClear"
                            Press.face: text
                            visible: viewModel.searchText.length > 0
                            implicitWidth: 20
                            implicitHeight: 20
                            contentItem: SymbolImage {
                                name: "xmark.circle.fill"
                                size: 13
                                color: Palette.textTertiary
                            }
                            onClicked: viewModel.searchText = ""
                        }
                    }
                }
                AbstractButton {
                    objectName: "newInstanceButton"
                    Press.face: text
                    implicitWidth: 40
                    implicitHeight: 40
                    opacity: down ? 0.7 : 1
                    contentItem: Item {
                        SymbolImage {
                            anchors.centerIn: parent
                            name: "plus"
                            size: 15
                            weight: Font.Bold
                            color: Palette.onPrimary
                        }
                    }
                    background: Rectangle {
                        radius: 14
                        color: Palette.accent
                    }
                    onClicked: root.newInstance()
                }
            }

            ContentStateView {
                id: content
                Layout.fillWidth: true
                Layout.fillHeight: true
                model: viewModel
                namePrefix: "instances"
                loadingText: "读取实例列表"
                emptyIcon: "shippingbox"
                emptyTitle: viewModel.instanceCount === 0 ? "还没有任何实例" : "没有匹配的实例"
                emptyMessage: viewModel.instanceCount === 0 ? "创建实例后即可开始签发卡密" : null
                emptyActionTitle: viewModel.instanceCount === 0 ? "新建实例" : null
                emptyAction: viewModel.instanceCount === 0 ? function() { root.screen.newInstance() } : null

                ListView {
                    id: list
                    objectName: "instanceList"
                    anchors.fill: parent
                    model: viewModel.filtered
                    reuseItems: true
                    spacing: 12
                    clip: true
                    bottomMargin: 24
                    boundsBehavior: Flickable.DragOverBounds
                    ScrollBar.vertical: ScrollBar {}

                    // The card is the delegate: its required properties take the rows' roles.
                    delegate: InstanceCard {
                        id: card
                        x: 20
                        width: ListView.view.width - 40
                        onEditRequested: root.screen.editInstance(card.instance)
                        onMaintenanceRequested: root.screen.openMaintenance(card.instance)
                        onDeleteRequested: root.screen.askDelete(card.instance)
                        onQuickActionsRequested: root.screen.showActions(card.instance)
                        onCopyRequested: (text) => root.screen.copy(text)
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

    Loader {
        objectName: "editorLoader"
        active: root.screen.editorOpen
        sourceComponent: InstanceEditorView {
            presented: true
            instance: root.screen.editorInstance
            screenModel: viewModel
            onClosed: root.screen.closeEditor()
        }
    }

    DeleteConfirmSheet {
        confirmation: root.screen.deleteConfirmation
    }

    InstanceQuickActionsSheet {
        screen: root.screen
    }

    InstanceMaintenanceSheet {
        presented: root.screen.maintenanceOpen
        onAboutToShow: instance = root.screen.maintenanceTarget
        message: root.screen.maintenanceMessage
        onMessageEdited: (text) => root.screen.maintenanceMessage = text
        onConfirmed: root.screen.confirmMaintenance()
        onClosed: root.screen.dismissMaintenance()
    }
}
