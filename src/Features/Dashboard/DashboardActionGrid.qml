import Vantrel
import QtQuick
import QtQuick.Layouts

// A card of grid buttons, two equal columns filled row by row; `actions` rows come from DashboardFigures.
GlassCard {
    id: root

    property string title
    property var subtitle: null
    property var actions: []

    signal triggered(var action)

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 14

        SectionHeader {
            Layout.fillWidth: true
            title: root.title
            subtitle: root.subtitle
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 10
            rowSpacing: 10

            Repeater {
                model: root.actions
                DashboardGridButton {
                    required property var modelData
                    objectName: "dashboardAction-" + modelData.title
                    // Equal preferred widths that both grow: two columns of the same width.
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    title: modelData.title
                    symbol: modelData.icon
                    onClicked: root.triggered(modelData)
                }
            }
        }
    }
}
