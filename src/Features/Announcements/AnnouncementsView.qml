import Vantrel
import QtQuick

// Stands in for the announcement list until it lands.
Item {
    id: root
    objectName: "announcementsView"

    property var closeAction: null

    function tabBecameCurrent() {}

    ScreenBackground {}
    Text {
        anchors.centerIn: parent
        text: "公告"
        color: Palette.textPrimary
    }
}
