import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The standard card: content on a rounded surface with a hairline border. Children stack in a column,
// `spacing` apart; give them Layout.fillWidth to span the card.
Control {
    id: root

    default property alias content: column.data
    property real radius: 14

    padding: 16
    contentItem: ColumnLayout {
        id: column
        spacing: root.spacing
    }
    background: Rectangle {
        radius: root.radius
        color: Palette.surface
        border.width: 1
        border.color: Palette.stroke
    }
}
