import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The announcement list: a whole screen with its own model, opened by the dashboard as a sheet. With
// `closeAction` (a function) its frame gets a close button that calls it. It loads when first shown: in
// the tab shell through tabBecameCurrent(), inside a sheet (closeAction set) as soon as it is built.
Item {
    id: root
    objectName: "announcementsView"

    property var closeAction: null
    readonly property alias model: viewModel

    // Sheet state.
    property var editorTarget: null      // {announcement, draft}: a new object per opening
    property var pendingDelete: null
    property var actionTarget: null

    AnnouncementsViewModel {
        id: viewModel
        toast: VantrelAdminApp.toast
        onEditorReady: (announcement, draft) => root.editorTarget = { announcement: announcement, draft: draft }
    }

    function tabBecameCurrent() {
        if (!viewModel.hasLoadedOnce)
            viewModel.loadTask()
    }
    function reload() { viewModel.loadTask() }
    function publish() { editorTarget = { announcement: null, draft: viewModel.newDraft() } }
    /// Runs the action 0.38 s from now, once the closing sheet has gone; nothing cancels it.
    function afterDismiss(action) {
        const timer = delayed.createObject(root) as Timer
        timer.triggered.connect(function() {
            action()
            timer.destroy()
        })
        timer.start()
    }

    Component.onCompleted: if (typeof closeAction === "function") tabBecameCurrent()

    Component {
        id: delayed
        Timer { interval: 380 }
    }

    ScreenBackground {}

    ScreenScaffold {
        anchors.fill: parent
        title: "公告管理"
        subtitle: viewModel.subtitle
        refreshAction: function() { root.reload() }
        extraButton: typeof root.closeAction === "function" ? closeButton : null

        Component {
            id: closeButton
            IconAction {
                objectName: "announcementsClose"
                icon: "xmark"
                tint: Palette.textSecondary
                onClicked: root.closeAction()
            }
        }

        Flickable {
            id: scroll
            objectName: "announcementScroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.implicitHeight + 2 + 24
            boundsBehavior: Flickable.DragOverBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                x: 20
                y: 2
                width: scroll.width - 40
                spacing: 12

                RowLayout {
                    objectName: "actionRow"
                    Layout.fillWidth: true
                    spacing: 10
                    AbstractButton {
                        objectName: "publishButton"
                        leftPadding: 14
                        rightPadding: 14
                        topPadding: 10
                        bottomPadding: 10
                        opacity: down ? 0.7 : 1
                        contentItem: Row {
                            spacing: 6
                            SymbolImage {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "plus.circle.fill"
                                size: 13
                                weight: Font.Bold
                                color: Palette.onPrimary
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: "发布新公告"
                                color: Palette.onPrimary
                                font.pixelSize: 13
                                font.weight: Font.Medium
                            }
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: Palette.accent
                        }
                        onClicked: root.publish()
                    }
                    GhostButton {
                        objectName: "copyTitlesButton"
                        title: "复制全部标题"
                        icon: "doc.on.doc"
                        tint: Palette.textSecondary
                        onClicked: viewModel.copyAllTitles()
                    }
                    Item { Layout.fillWidth: true }
                }

                Item {
                    id: content
                    Layout.fillWidth: true
                    implicitHeight: state === "list" ? rows.contentHeight
                                                     : Math.max(320, scroll.height - 2 - 24 - 50)

                    readonly property string state: viewModel.isLoading && !viewModel.hasLoadedOnce ? "loading"
                        : viewModel.errorMessage.length > 0 && !viewModel.hasLoadedOnce ? "error"
                        : viewModel.rows.count > 0 ? "list" : "empty"

                    LoadingStateView {
                        anchors.fill: parent
                        visible: content.state === "loading"
                        text: "读取公告列表"
                    }
                    ErrorStateView {
                        anchors.fill: parent
                        visible: content.state === "error"
                        message: viewModel.errorMessage
                        onRetry: root.reload()
                    }
                    EmptyStateView {
                        objectName: "announcementsEmpty"
                        anchors.fill: parent
                        visible: content.state === "empty"
                        icon: "megaphone"
                        title: "还没有公告"
                        message: "发布公告后会推送到所有关联实例的客户端"
                        actionTitle: "发布公告"
                        action: function() { root.publish() }
                    }
                    // Inside the outer scroll: the list lays out every row and does not scroll itself.
                    ListView {
                        id: rows
                        objectName: "announcementList"
                        width: parent.width
                        height: contentHeight
                        visible: content.state === "list"
                        interactive: false
                        reuseItems: true
                        spacing: 10
                        model: viewModel.rows
                        delegate: AnnouncementRow {
                            width: ListView.view.width
                            onEditRequested: viewModel.openEditor(announcement)
                            onToggleRequested: viewModel.confirmToggle(announcement)
                            onDeleteRequested: root.pendingDelete = announcement
                            onQuickActionsRequested: root.actionTarget = announcement
                        }
                    }
                }
            }
        }
        PullToRefresh {
            flickable: scroll
            refresh: function() { return viewModel.loadTask() }
        }
    }

    Rectangle {
        objectName: "draftOverlay"
        anchors.fill: parent
        visible: viewModel.isLoadingDraft
        color: Qt.rgba(0, 0, 0, 0.4)
        z: 10
        MouseArea { anchors.fill: parent }
        Rectangle {
            anchors.centerIn: parent
            width: 24 + 22 + 24
            height: width
            radius: 16
            color: Palette.surfaceHigh
            ActivitySpinner {
                anchors.centerIn: parent
                width: 22
                height: 22
                color: Palette.accent
            }
        }
    }

    Loader {
        objectName: "editorLoader"
        active: root.editorTarget !== null
        sourceComponent: AnnouncementEditorView {
            presented: true
            announcement: root.editorTarget ? root.editorTarget.announcement : null
            draft: root.editorTarget ? root.editorTarget.draft : null
            screenModel: viewModel
            onClosed: root.editorTarget = null
        }
    }

    ConfirmSheet {
        objectName: "deleteConfirm"
        presented: root.pendingDelete !== null
        icon: "trash.fill"
        tint: Palette.coral
        title: "删除公告"
        message: "删除后该公告将不再下发给客户端。"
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

    AnnouncementQuickActionsSheet {
        presented: root.actionTarget !== null
        onAboutToShow: announcement = root.actionTarget
        onClosed: root.actionTarget = null
        onEditRequested: {
            const target = announcement
            root.actionTarget = null
            root.afterDismiss(function() { viewModel.openEditor(target) })
        }
        onToggleRequested: {
            const target = announcement
            root.actionTarget = null
            viewModel.confirmToggle(target)
        }
        onDeleteRequested: {
            const target = announcement
            root.actionTarget = null
            root.afterDismiss(function() { root.pendingDelete = target })
        }
    }
}
