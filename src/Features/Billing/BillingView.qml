import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The renewal tab: subscription state, payment channels and plans (or the offline notice), redemption and
// the latest orders, and the scan-to-pay sheet. Every rule lives in BillingViewModel.
ShellTab {
    id: root
    objectName: "billingView"

    readonly property alias model: viewModel
    readonly property bool showsContent: stateView.showsContent

    BillingViewModel {
        id: viewModel
    }

    onTabBecameCurrent: viewModel.loadIfNeeded()

    ScreenBackground {}

    ScreenScaffold {
        anchors.fill: parent
        title: "续费中心"
        refreshAction: function() { viewModel.loadTask() }

        ScrollColumn {
            id: scroll
            objectName: "billingScroll"
            anchors.fill: parent

            ContentStateView {
                id: stateView
                Layout.fillWidth: true
                model: viewModel
                namePrefix: "billing"
                loadingText: "读取订阅信息"
            }

            BillingStatusCard {
                Layout.fillWidth: true
                visible: root.showsContent
                model: viewModel
            }
            BillingProviderSection {
                Layout.fillWidth: true
                visible: root.showsContent && viewModel.hasChannels
                model: viewModel
            }
            BillingPlansSection {
                Layout.fillWidth: true
                visible: root.showsContent && viewModel.hasChannels
                model: viewModel
            }
            BillingOfflineNotice {
                Layout.fillWidth: true
                visible: root.showsContent && !viewModel.hasChannels
                model: viewModel
            }
            BillingRedeemSection {
                Layout.fillWidth: true
                visible: root.showsContent
                model: viewModel
            }
            BillingOrdersSection {
                Layout.fillWidth: true
                visible: root.showsContent
                model: viewModel
            }
        }

        PullToRefresh {
            flickable: scroll
            refresh: function() { return viewModel.loadTask() }
        }
    }

    // The close buttons slide the sheet away first; the payload is cleared once it has closed, so the
    // code stays on the plate while it leaves. A stray tap on the strip above does not close it.
    BarSheet {
        id: qrSheet
        objectName: "checkoutSheet"
        presented: viewModel.qrPayload.length > 0
        onClosed: viewModel.closeQr()

        CheckoutQRSheet {
            anchors.fill: parent
            payload: viewModel.qrPayload
            headline: viewModel.qrHeadline
            onClose: qrSheet.close()
        }
    }
}
