import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The announcement list: a whole screen with its own model, opened by the dashboard as a sheet. It loads as
// soon as it is built; its close button asks the sheet to close.
SheetScreen {
    id: root
    objectName: "announcementsView"

    readonly property alias model: viewModel

    /// Which sheet is up and for which announcement; what each sheet action does.
    readonly property AnnouncementsScreenState screen: AnnouncementsScreenState { model: viewModel }

    AnnouncementsViewModel {
        id: viewModel
    }

    function reload() { viewModel.loadTask() }
    function publish() { root.screen.publish() }

    Component.onCompleted: viewModel.loadIfNeeded()

    ScreenBackground {}

    ScreenScaffold {
        anchors.fill: parent
        title: "公告管理"
        subtitle: viewModel.subtitle
        refreshAction: function() { root.reload() }
        extraButton: closeButton

        Component {
            id: closeButton
            IconAction {
                objectName: "announcementsClose"
                icon: "xmark"
                tint: Palette.textSecondary
                onClicked: root.closeRequested()
            }
        }

        ScrollColumn {
            id: scroll
            objectName: "announcementScroll"
            anchors.fill: parent
            topInset: 2

            RowLayout {
                objectName: "actionRow"
                Layout.fillWidth: true
                spacing: 10
                AbstractButton {
                    objectName: "publishButton"
                    Press.face: text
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
                        CaptionText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "发布新公告"
                            color: Palette.onPrimary
                            font.pixelSize: 13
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

            ContentStateView {
                id: content
                Layout.fillWidth: true
                implicitHeight: showsContent ? rows.contentHeight : Math.max(320, scroll.height - 2 - 24 - 50)
                model: viewModel
                namePrefix: "announcements"
                loadingText: "读取公告列表"
                emptyIcon: "megaphone"
                emptyTitle: "还没有公告"
                emptyMessage: "发布公告后会推送到所有关联实例的客户端"
                emptyActionTitle: "发布公告"
                emptyAction: function() { root.screen.publish() }

                // Inside the outer scroll: the list lays out every row and does not scroll itself.
                ListView {
                    id: rows
                    objectName: "announcementList"
                    width: parent.width
                    height: contentHeight
                    interactive: false
                    reuseItems: true
                    spacing: 10
                    model: viewModel.rows
                    delegate: AnnouncementRow {
                        width: ListView.view.width
                        onEditRequested: viewModel.openEditor(announcement)
                        onToggleRequested: viewModel.confirmToggle(announcement)
                        onDeleteRequested: root.screen.askDelete(announcement)
                        onQuickActionsRequested: root.screen.showActions(announcement)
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
        active: root.screen.editorOpen
        sourceComponent: AnnouncementEditorView {
            presented: true
            announcement: root.screen.editorAnnouncement
            draft: root.screen.editorDraft
            screenModel: viewModel
            onClosed: root.screen.closeEditor()
        }
    }

    DeleteConfirmSheet {
        confirmation: root.screen.deleteConfirmation
    }

    AnnouncementQuickActionsSheet {
        screen: root.screen
    }
}
