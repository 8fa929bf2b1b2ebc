import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The standard card: content on a rounded surface with a hairline border. Children stack in a column;
// give them Layout.fillWidth to span the card.
Control {
    id: root

    default property alias content: column.data

    padding: 16
    contentItem: ColumnLayout {
        id: column
        spacing: 0
    }
    background: Rectangle {
        radius: 14
        color: Palette.surface
        border.width: 1
        border.color: Palette.stroke
    }
}
