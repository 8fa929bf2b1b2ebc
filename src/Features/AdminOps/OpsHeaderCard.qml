import Vantrel
import QtQuick
import QtQuick.Layouts

// A section's titled card: its title and subtitle over the controls given as its children.
GlassCard {
    id: card

    property alias title: heading.title
    property alias subtitle: heading.subtitle
    /// The heading's objectName, for tests that find it.
    property alias headingName: heading.objectName
    property alias contentSpacing: column.spacing
    default property alias controls: column.data

    Layout.fillWidth: true

    ColumnLayout {
        id: column
        Layout.fillWidth: true
        spacing: 8
        SectionHeader {
            id: heading
            Layout.fillWidth: true
        }
    }
}
