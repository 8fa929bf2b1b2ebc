import Vantrel
import QtQuick
import QtQuick.Controls

// The round copy button beside an instance number or key: copies `copyText` whole and says so.
AbstractButton {
    id: root

    property string copyText

    objectName: "copyChip"
    padding: 5
    opacity: down ? 0.6 : 1
    contentItem: SymbolImage {
        name: "doc.on.doc"
        size: 10
        weight: Font.DemiBold
        color: Palette.mint
    }
    background: Rectangle {
        radius: width / 2
        color: Palette.withOpacity(Palette.mint, 0.12)
    }
    onClicked: {
        Pasteboard.copy(root.copyText)
        VantrelAdminApp.toast.show("已复制", ToastStyle.Success)
    }
}
