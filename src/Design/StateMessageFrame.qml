import Vantrel
import QtQuick
import QtQuick.Layouts

// The frame of the empty and the error view: a column centred in the screen, kept 32 px off either edge.
Item {
    id: root

    default property alias content: column.data
    property alias spacing: column.spacing

    implicitWidth: column.implicitWidth + 64
    implicitHeight: Math.max(260, column.implicitHeight) + 80

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.max(0, Math.min(implicitWidth, root.width - 64))
    }
}
