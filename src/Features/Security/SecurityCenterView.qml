import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The security tab: posture, ban counts, the most frequent blocking reasons and the latest incidents.
// Every rule lives in SecurityCenterViewModel; the incident rows are built as they scroll into view.
Item {
    id: root
    objectName: "securityCenterView"

    readonly property alias model: viewModel
    // Loading, denied and error replace the content; the content shows otherwise (placeholders before data).
    readonly property string screenState: viewModel.isLoading && !viewModel.hasLoadedOnce ? "loading"
                                  : viewModel.permissionDenied ? "denied"
                                  : viewModel.errorMessage.length > 0 && !viewModel.hasLoadedOnce ? "error"
                                  : "content"

    SecurityCenterViewModel { id: viewModel }

    /// Told by the tab shell each time the tab is selected: loads while nothing has been loaded.
    function tabBecameCurrent() {
        if (!viewModel.hasLoadedOnce)
            viewModel.refresh()
    }

    ScreenBackground {}

    ScreenScaffold {
        anchors.fill: parent
        title: "安全中心"
        subtitle: viewModel.subtitle
        refreshAction: function() { viewModel.refresh() }

        ListView {
            id: list
            objectName: "securityList"
            anchors.fill: parent
            clip: true
            reuseItems: true
            spacing: 9
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}
            model: root.screenState === "content" ? viewModel.incidents : null

            header: Item {
                // ListView keeps its contentY when the header grows: stay at the top if that is where it was.
                property real previousHeight: 0
                width: list.width
                height: headerColumn.implicitHeight + 2 + (root.screenState === "content" ? 10 : 0)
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

                    LoadingStateView {
                        objectName: "securityLoading"
                        Layout.fillWidth: true
                        visible: root.screenState === "loading"
                        text: "读取安全数据"
                    }
                    SecurityDeniedNotice {
                        Layout.fillWidth: true
                        visible: root.screenState === "denied"
                    }
                    ErrorStateView {
                        objectName: "securityError"
                        Layout.fillWidth: true
                        visible: root.screenState === "error"
                        message: viewModel.errorMessage
                        onRetry: viewModel.refresh()
                    }

                    SecurityPostureCard {
                        Layout.fillWidth: true
                        visible: root.screenState === "content"
                        model: viewModel
                    }
                    SecurityMetricGrid {
                        Layout.fillWidth: true
                        visible: root.screenState === "content"
                        snapshot: viewModel.snapshot
                    }
                    SecurityReasonCard {
                        Layout.fillWidth: true
                        visible: root.screenState === "content" && viewModel.hasSnapshot && viewModel.reasons.count > 0
                        reasons: viewModel.reasons
                    }
                    SectionHeader {
                        objectName: "eventsHeader"
                        Layout.fillWidth: true
                        Layout.leftMargin: 2
                        Layout.rightMargin: 2
                        visible: root.screenState === "content"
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
                    visible: root.screenState === "content" && viewModel.incidents.count === 0
                }
            }
        }

        PullToRefresh {
            flickable: list
            refresh: function() { return viewModel.loadTask() }
        }
    }
}
