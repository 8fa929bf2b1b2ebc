import Vantrel
import QtQuick
import QtQuick.Controls
import "../galleries"

// The operations center in its full-height sheet, as the dashboard opens it, with a reply handed to the
// section on screen (the renderer has no back end) and optionally a toast or a follow-up step.
Item {
    id: gallery
    width: 390
    height: 844

    property string tab: "subAccounts"
    /// Set: the center opens on this section, and `tab` is chosen by its chip before the reply comes.
    property string openedFrom: ""
    property bool superadmin: false
    property var reply: null
    property string errorToast: ""
    /// function(view): runs after the reply is shown (open a panel, an alert, type into a field).
    property var after: null

    BehindSheet { anchors.fill: parent }

    ToastCenter { id: toasts; hideDelay: 600000 }

    SheetFrame {
        presented: true
        detentHeight: 0
        leftPadding: 0
        rightPadding: 0
        bottomPadding: 0
        AdminOpsView {
            id: view
            anchors.fill: parent
            initialSection: gallery.openedFrom.length > 0 ? gallery.openedFrom : gallery.tab
            initialSuperadmin: gallery.superadmin
        }
    }

    // The app's one toast overlay, as the root view lays it over everything (the sheet included). The
    // renderer's client reaches no back end: only the toasts shown here reach the picture.
    ToastOverlay { anchors.fill: parent; center: toasts }


    Timer {
        interval: 80
        running: gallery.openedFrom.length > 0
        onTriggered: {
            view.controller.selectSection(gallery.tab)
            showReply.start()
        }
    }

    Timer {
        id: showReply
        interval: 80
        running: gallery.openedFrom.length === 0
        onTriggered: {
            if (gallery.reply !== null)
                view.section.ops.present(gallery.reply)
            if (gallery.after)
                gallery.after(view)
            if (gallery.errorToast.length > 0)
                toasts.show(gallery.errorToast, ToastStyle.Error)
        }
    }
}
