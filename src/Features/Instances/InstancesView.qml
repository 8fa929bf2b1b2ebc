import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The instances tab: its frame with the search bar, the instance cards or a state view, and the four
// sheets (editor, delete confirmation, quick actions, maintenance). Every request goes through the viewModel.
Item {
    id: root
    objectName: "instancesView"

    readonly property alias model: viewModel

    // Sheet state; each sheet holds the instance value it was opened with.
    property var editorTarget: null      // {instance}: a new object per opening, so each one is a fresh editor
    property var pendingDelete: null
    property var maintenanceTarget: null
    property string maintenanceMessage: ""
    property var actionTarget: null

    InstancesViewModel {
        id: viewModel
        toast: VantrelAdminApp.toast
    }

    function tabBecameCurrent() {
        if (!viewModel.hasLoadedOnce)
            viewModel.loadTask()
    }
    function reload() { viewModel.loadTask() }
    function newInstance() { editorTarget = { instance: null } }
    function editInstance(instance) { editorTarget = { instance: instance } }
    function openMaintenance(instance) {
        maintenanceMessage = ""
        maintenanceTarget = instance
    }
    function askDelete(instance) { pendingDelete = instance }
    function copyText(text) {
        actionTarget = null
        Pasteboard.copy(text)
        VantrelAdminApp.toast.show("已复制", ToastStyle.Success)
    }
    /// Runs the action 0.38 s from now, once the closing sheet has gone; nothing cancels it.
    function afterDismiss(action) {
        const timer = delayed.createObject(root) as Timer
        timer.triggered.connect(function() {
            action()
            timer.destroy()
        })
        timer.start()
    }

    Component {
        id: delayed
        Timer { interval: 380 }
    }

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

            Item {
                id: content
                Layout.fillWidth: true
                Layout.fillHeight: true

                readonly property string state: viewModel.isLoading && !viewModel.hasLoadedOnce ? "loading"
                    : viewModel.errorMessage.length > 0 && !viewModel.hasLoadedOnce ? "error"
                    : viewModel.filtered.count > 0 ? "list" : "empty"

                LoadingStateView {
                    anchors.fill: parent
                    visible: content.state === "loading"
                    text: "读取实例列表"
                }
                ErrorStateView {
                    anchors.fill: parent
                    visible: content.state === "error"
                    message: viewModel.errorMessage
                    onRetry: root.reload()
                }
                EmptyStateView {
                    objectName: "instancesEmpty"
                    anchors.fill: parent
                    visible: content.state === "empty"
                    icon: "shippingbox"
                    title: viewModel.instanceCount === 0 ? "还没有任何实例" : "没有匹配的实例"
                    message: viewModel.instanceCount === 0 ? "创建实例后即可开始签发卡密" : null
                    actionTitle: viewModel.instanceCount === 0 ? "新建实例" : null
                    action: viewModel.instanceCount === 0 ? function() { root.newInstance() } : null
                }

                ListView {
                    id: list
                    objectName: "instanceList"
                    anchors.fill: parent
                    visible: content.state === "list"
                    model: viewModel.filtered
                    reuseItems: true
                    spacing: 12
                    clip: true
                    bottomMargin: 24
                    boundsBehavior: Flickable.DragOverBounds
                    ScrollBar.vertical: ScrollBar {}

                    delegate: Item {
                        id: slot
                        required property var instance
                        required property string name
                        required property string instanceNumber
                        required property string versionText
                        required property string accessText
                        required property string strategyLabel
                        required property bool maintenance
                        required property bool encrypted
                        required property string secretKey
                        required property string maskedKey
                        required property bool busy

                        width: ListView.view.width
                        implicitHeight: card.implicitHeight

                        InstanceCard {
                            id: card
                            x: 20
                            width: slot.width - 40
                            instance: slot.instance
                            name: slot.name
                            instanceNumber: slot.instanceNumber
                            versionText: slot.versionText
                            accessText: slot.accessText
                            strategyLabel: slot.strategyLabel
                            maintenance: slot.maintenance
                            encrypted: slot.encrypted
                            secretKey: slot.secretKey
                            maskedKey: slot.maskedKey
                            busy: slot.busy
                            onEditRequested: root.editInstance(slot.instance)
                            onMaintenanceRequested: root.openMaintenance(slot.instance)
                            onDeleteRequested: root.askDelete(slot.instance)
                            onQuickActionsRequested: root.actionTarget = slot.instance
                        }
                    }
                }
                PullToRefresh {
                    flickable: list
                    enabled: list.visible
                    refresh: function() { return viewModel.loadTask() }
                }
            }
        }
    }

    Loader {
        objectName: "editorLoader"
        active: root.editorTarget !== null
        sourceComponent: InstanceEditorView {
            presented: true
            instance: root.editorTarget ? root.editorTarget.instance : null
            screenModel: viewModel
            onClosed: root.editorTarget = null
        }
    }

    ConfirmSheet {
        objectName: "deleteConfirm"
        presented: root.pendingDelete !== null
        icon: "trash.fill"
        tint: Palette.coral
        title: "删除实例"
        message: "删除后该实例的卡密将无法继续验证，操作不可恢复。"
        destructive: true
        confirmTitle: "确认删除"
        onConfirm: {
            const target = root.pendingDelete
            root.pendingDelete = null
            if (target)
                viewModel.confirmDelete(target)
        }
        onClosed: root.pendingDelete = null
    }

    InstanceQuickActionsSheet {
        presented: root.actionTarget !== null
        onAboutToShow: instance = root.actionTarget
        onClosed: root.actionTarget = null
        onCopyRequested: (text) => root.copyText(text)
        onEditRequested: {
            const target = instance
            root.actionTarget = null
            root.afterDismiss(function() { root.editInstance(target) })
        }
        onMaintenanceRequested: {
            const target = instance
            root.actionTarget = null
            root.afterDismiss(function() { root.openMaintenance(target) })
        }
        onDeleteRequested: {
            const target = instance
            root.actionTarget = null
            root.afterDismiss(function() { root.askDelete(target) })
        }
    }

    InstanceMaintenanceSheet {
        presented: root.maintenanceTarget !== null
        onAboutToShow: instance = root.maintenanceTarget
        message: root.maintenanceMessage
        onMessageEdited: (text) => root.maintenanceMessage = text
        onConfirmed: {
            const target = instance
            const text = root.maintenanceMessage
            root.maintenanceTarget = null
            viewModel.confirmMaintenance(target, text)
        }
        onClosed: root.maintenanceTarget = null
    }
}
