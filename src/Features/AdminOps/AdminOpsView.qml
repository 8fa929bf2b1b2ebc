import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The operations center: a header with the section's title, reload and close; a strip of section chips;
// the section on screen. Built anew each time the dashboard opens its sheet. Which sections are offered
// and which one shows is AdminOpsController's; each section loads and reports on its own.
Item {
    id: root
    objectName: "adminOpsView"

    /// An AdminOpsSection raw value: the section to open first.
    property string initialSection: "subAccounts"
    property bool initialSuperadmin: false
    /// The header's close button was pressed.
    signal closeRequested()

    readonly property alias controller: controller
    /// The section on screen (null while it loads).
    readonly property Item section: sectionLoader.item as Item

    AdminOpsController {
        id: controller
        initialSection: root.initialSection
        initialSuperadmin: root.initialSuperadmin
    }

    /// Each section's component, by the section's value.
    readonly property var sectionScreens: ({
        [AdminOpsSection.SubAccounts]: subAccountsSection,
        [AdminOpsSection.VerifyLogs]: verifyLogsSection,
        [AdminOpsSection.Orders]: ordersSection,
        [AdminOpsSection.Tenants]: tenantsSection,
        [AdminOpsSection.Redemption]: redemptionSection,
        [AdminOpsSection.Monitor]: monitorSection,
        [AdminOpsSection.DeviceBlacklist]: blacklistSection
    })

    Component { id: subAccountsSection; SubAccountsSection { reloadTick: controller.reloadTick } }
    Component { id: verifyLogsSection; VerifyLogsSection { reloadTick: controller.reloadTick } }
    Component { id: ordersSection; SubscriptionOrdersSection { reloadTick: controller.reloadTick } }
    Component { id: tenantsSection; TenantsManageSection { reloadTick: controller.reloadTick } }
    Component { id: redemptionSection; RedemptionCodesSection { reloadTick: controller.reloadTick } }
    Component { id: monitorSection; SystemMonitorSection { reloadTick: controller.reloadTick } }
    Component { id: blacklistSection; DeviceBlacklistSection { reloadTick: controller.reloadTick } }

    // Each section comes fresh when its chip is chosen, built with the current reload counter; the old
    // one (and its load) goes.
    function openSection() {
        sectionLoader.sourceComponent = null
        sectionLoader.sourceComponent = root.sectionScreens[controller.activeSection]
    }

    // Brings the active chip into view, moving the strip only when the chip is not wholly in it.
    function revealActiveChip() {
        let chip = null
        for (let i = 0; i < chipRow.children.length; ++i) {
            const c = chipRow.children[i]
            if (c.modelData !== undefined && c.modelData.section === controller.activeSection)
                chip = c
        }
        if (!chip || chipStrip.width <= 0)
            return
        const room = Math.max(0, chipStrip.contentWidth - chipStrip.width)
        const left = chip.x + chipRow.x
        if (left < chipStrip.contentX + 20 || left + chip.width > chipStrip.contentX + chipStrip.width - 20)
            chipStrip.contentX = Math.min(room, Math.max(0, left + chip.width / 2 - chipStrip.width / 2))
    }

    Connections {
        target: controller
        function onActiveSectionChanged() {
            root.openSection()
            revealLater.restart()
        }
    }

    // On the next turn of the event loop: the strip is laid out anew first when the offer grew with the change.
    Timer {
        id: revealLater
        interval: 0
        onTriggered: root.revealActiveChip()
    }

    Component.onCompleted: {
        controller.start()
        if (sectionLoader.sourceComponent === null)
            openSection()
    }

    ScreenBackground {}

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "opsHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 14
            Layout.bottomMargin: 10
            spacing: 8

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "opsTitle"
                    Layout.fillWidth: true
                    text: controller.title
                    textFormat: Text.PlainText
                    color: Palette.textPrimary
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "opsSubtitle"
                    Layout.fillWidth: true
                    text: controller.subtitle
                    textFormat: Text.PlainText
                    color: Palette.textTertiary
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                }
            }
            IconAction {
                objectName: "opsReload"
                icon: "arrow.clockwise"
                onClicked: controller.reload()
            }
            IconAction {
                objectName: "opsClose"
                icon: "xmark"
                onClicked: root.closeRequested()
            }
        }

        Flickable {
            id: chipStrip
            objectName: "opsChipStrip"
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            implicitHeight: chipRow.implicitHeight
            contentWidth: chipRow.implicitWidth + 40
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            onContentWidthChanged: root.revealActiveChip()
            onWidthChanged: root.revealActiveChip()

            Row {
                id: chipRow
                x: 20
                spacing: 8
                Repeater {
                    model: controller.chips
                    AbstractButton {
                        id: chip
                        Press.face: text
                        required property var modelData
                        readonly property bool active: modelData.section === controller.activeSection
                        objectName: "opsTab-" + modelData.raw
                        leftPadding: 12
                        rightPadding: 12
                        topPadding: 7
                        bottomPadding: 7
                        opacity: down ? 0.7 : 1
                        contentItem: Text {
                            text: chip.modelData.label
                            textFormat: Text.PlainText
                            color: chip.active ? Palette.textPrimary : Palette.textSecondary
                            font.pixelSize: 12
                            font.weight: Font.Medium
                        }
                        background: Rectangle {
                            radius: 10
                            color: chip.active ? Palette.withOpacity(Palette.accent, 0.18) : Palette.surface
                            border.width: 1
                            border.color: chip.active ? Palette.accent : Palette.stroke
                        }
                        onClicked: controller.selectSection(modelData.raw)
                    }
                }
            }
        }

        Loader {
            id: sectionLoader
            objectName: "opsSectionArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }

    // Its toasts are the application's: the one ToastOverlay draws them above this sheet, in the strip
    // over it, so they neither show twice nor cover the header's buttons.
}
