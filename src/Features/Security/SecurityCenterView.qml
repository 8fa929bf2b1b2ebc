import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The security tab: posture, ban counts, the most frequent blocking reasons and the latest incidents.
// Every rule lives in SecurityCenterViewModel; the incident rows are built as they scroll into view.
ShellTab {
    id: root
    objectName: "securityCenterView"

    readonly property alias model: viewModel
    // Loading and error replace the content; a denied reply counts as loaded and shows its notice instead
    // of the content (placeholders before data).
    readonly property bool loaded: viewModel.contentState === LoadableViewModel.Content
    readonly property bool showsContent: loaded && !viewModel.permissionDenied
    readonly property string shownState: viewModel.contentState === LoadableViewModel.Loading ? "loading"
                                        : viewModel.contentState === LoadableViewModel.Error ? "error"
                                        : viewModel.permissionDenied ? "denied" : "content"

    SecurityCenterViewModel { id: viewModel }

    onTabBecameCurrent: viewModel.loadIfNeeded()

    ScreenBackground {}

    ScreenScaffold {
        anchors.fill: parent
        title: "安全中心"
        subtitle: viewModel.subtitle
        refreshAction: function() { viewModel.loadTask() }

        ListView {
            id: list
            objectName: "securityList"
            anchors.fill: parent
            clip: true
            reuseItems: true
            spacing: 9
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}
            model: root.showsContent ? viewModel.incidents : null

            header: Item {
                // ListView keeps its contentY when the header grows: stay at the top if that is where it was.
                property real previousHeight: 0
                width: list.width
                height: headerColumn.implicitHeight + 2 + (root.showsContent ? 10 : 0)
                onHeightChanged: {
                    const atTop = Math.abs(list.contentY + previousHeight) < 1
                    previousHeight = height
                    if (atTop)
                        Qt.callLater(list.positionViewAtBeginning)
                }

                ColumnLayout {
                    id: headerColumn
                    x: 20
                    y: 2
                    width: parent.width - 40
                    spacing: 12

                    ContentStateView {
                        Layout.fillWidth: true
                        model: viewModel
                        namePrefix: "security"
                        loadingText: "读取安全数据"
                    }
                    SecurityDeniedNotice {
                        Layout.fillWidth: true
                        visible: root.loaded && viewModel.permissionDenied
                    }

                    SecurityPostureCard {
                        Layout.fillWidth: true
                        visible: root.showsContent
                        model: viewModel
                    }
                    SecurityMetricGrid {
                        Layout.fillWidth: true
                        visible: root.showsContent
                        snapshot: viewModel.snapshot
                    }
                    SecurityReasonCard {
                        Layout.fillWidth: true
                        visible: root.showsContent && viewModel.hasSnapshot && viewModel.reasons.count > 0
                        reasons: viewModel.reasons
                    }
                    SectionHeader {
                        objectName: "eventsHeader"
                        Layout.fillWidth: true
                        Layout.leftMargin: 2
                        Layout.rightMargin: 2
                        visible: root.showsContent
                        title: "最近事件"
                    }
                }
            }

            delegate: SecurityIncidentRow {
                x: 20
                width: list.width - 40
            }

            footer: Item {
                width: list.width
                height: (empty.visible ? empty.implicitHeight : 0) + 24

                SecurityEmptyEvents {
                    id: empty
                    x: 20
                    width: parent.width - 40
                    visible: root.showsContent && viewModel.incidents.count === 0
                }
            }
        }

        PullToRefresh {
            flickable: list
            refresh: function() { return viewModel.loadTask() }
        }
    }
}
