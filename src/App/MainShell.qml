import Vantrel
import QtQuick
import QtQuick.Layouts

// The signed-in shell: five tabs in a fixed order, each built the first time it is shown and told every
// time it becomes current (StackLayout has no such signal). A tab's screen is loaded from its file (the
// tab table's page) only then, so the shell's own load reads none of them. A tab screen may declare
//   property var goToTab          - receives the shell's tab-switching action
//   function tabBecameCurrent()   - called each time its tab is selected, the first time right after it is built
// A lost sign-in is handled by the controller, which lives exactly as long as this shell.
Item {
    id: shell
    objectName: "mainShell"

    readonly property alias controller: controller

    /// Screens shown instead of a tab's own, by the tab's raw value (tests put stand-ins here).
    property var pageOverrides: ({})

    /// The component of a tab's screen, made from its file when the tab is first shown.
    function tabComponent(entry) {
        const override = pageOverrides[entry.raw]
        if (override)
            return override
        const component = Qt.createComponent(Qt.resolvedUrl("../" + entry.page), Component.PreferSynchronous, shell)
        if (component.status !== Component.Ready)
            console.error(component.errorString())
        return component
    }

    /// The loaded screen of a tab, or null before its first show.
    function tabItem(tab) {
        const loader = pages.itemAt(tab) as Loader
        return loader ? loader.item : null
    }

    MainShellController {
        id: controller
        onTabBecameCurrent: (tab) => {
            const item = shell.tabItem(tab)
            if (item && typeof item.tabBecameCurrent === "function")
                item.tabBecameCurrent()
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
                        if ("goToTab" in item)
                            item.goToTab = function(tab) { controller.goToTab(tab) }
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
