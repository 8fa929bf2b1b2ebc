import Vantrel
import QtQuick
import QtQuick.Layouts

// The signed-in shell: the tabs in the table's order, each built the first time it is shown and told every
// time it becomes current or is left (StackLayout has no such signal). A tab's screen is a ShellTab, which
// says what the shell tells it and what it may ask. A lost sign-in is handled by the controller, which lives
// exactly as long as this shell.
Item {
    id: shell
    objectName: "mainShell"

    readonly property alias controller: controller

    /// Screens shown instead of a tab's own, by the tab's raw value (tests put stand-ins here).
    property var pageOverrides: ({})

    /// Each tab's screen, by the tab's value: typed components, each built only when its tab is first shown.
    readonly property var tabScreens: ({
        [AppTab.Dashboard]: dashboardPage,
        [AppTab.Instances]: instancesPage,
        [AppTab.Cards]: cardsPage,
        [AppTab.Security]: securityPage,
        [AppTab.Billing]: billingPage
    })

    Component { id: dashboardPage; DashboardView {} }
    Component { id: instancesPage; InstancesView {} }
    Component { id: cardsPage; CardsView {} }
    Component { id: securityPage; SecurityCenterView {} }
    Component { id: billingPage; BillingView {} }

    /// The component of a tab's screen.
    function tabComponent(entry) {
        return pageOverrides[entry.raw] ?? tabScreens[entry.tab]
    }

    /// The loaded screen of a tab, or null before its first show: found by the tab's value, whatever the
    /// position of its row.
    function tabItem(tab) {
        for (let i = 0; i < pages.count; ++i) {
            const loader = pages.itemAt(i) as Loader
            if (loader && loader.modelData.tab === tab)
                return loader.item
        }
        return null
    }

    MainShellController {
        id: controller
        onTabBecameCurrent: (tab) => {
            const page = shell.tabItem(tab) as ShellTab
            if (page)
                page.tabBecameCurrent()
        }
        onTabLeft: (tab) => {
            const page = shell.tabItem(tab) as ShellTab
            if (page)
                page.tabLeft()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        StackLayout {
            id: stack
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: controller.currentIndex

            Repeater {
                id: pages
                model: controller.tabs

                Loader {
                    required property var modelData
                    required property int index
                    objectName: "tab-" + modelData.raw
                    active: controller.shownTabs.indexOf(index) >= 0
                    sourceComponent: active ? shell.tabComponent(modelData) : null
                    onLoaded: {
                        const page = item as ShellTab
                        if (page)
                            page.goToTab.connect(controller.goToTab)
                    }
                }
            }
        }

        Rectangle {
            id: tabBar
            objectName: "tabBar"
            Layout.fillWidth: true
            implicitHeight: 56
            color: Palette.backgroundLift

            Rectangle {
                width: parent.width
                height: 1
                color: Palette.stroke
            }

            RowLayout {
                anchors.fill: parent
                anchors.topMargin: 1
                spacing: 0

                Repeater {
                    model: controller.tabs

                    Item {
                        id: tabButton
                        required property var modelData
                        readonly property bool selected: controller.currentTab === modelData.tab
                        objectName: "tabButton-" + modelData.raw
                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        Column {
                            anchors.centerIn: parent
                            spacing: 3

                            SymbolImage {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: tabButton.modelData.symbol
                                size: 19
                                color: tabButton.selected ? Palette.accent : Palette.textTertiary
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: tabButton.modelData.title
                                textFormat: Text.PlainText
                                color: tabButton.selected ? Palette.accent : Palette.textTertiary
                                font.pixelSize: 10
                                font.weight: Font.Medium
                            }
                        }
                        TapHandler {
                            onTapped: controller.goToTab(tabButton.modelData.tab)
                        }
                    }
                }
            }
        }
    }

    Component.onCompleted: controller.start()
}
