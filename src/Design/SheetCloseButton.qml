import Vantrel
import QtQuick
import QtQuick.Controls

// The close button of the small sheets: "xmark" in a 30-point circle.
AbstractButton {
    id: root
    objectName: "sheetClose"
    Press.face: "xmark"
    implicitWidth: 30
    implicitHeight: 30
    opacity: down ? 0.7 : 1
    contentItem: Item {
        SymbolImage {
            anchors.centerIn: parent
            name: "xmark"
            size: 12
            weight: Font.Bold
            color: Palette.textSecondary
        }
    }
    background: Rectangle {
        radius: width / 2
        color: Palette.surfaceHigh
    }
}
