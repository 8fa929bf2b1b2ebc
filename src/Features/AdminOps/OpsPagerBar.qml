import Vantrel
import QtQuick
import QtQuick.Layouts

// Previous and next page around "第 p/n 页 · 共 t 条"; shown only when there is more than one page's worth.
// The numbers come as text from the section's pager: a count can exceed what a JavaScript number holds.
RowLayout {
    id: root

    property OpsPaging paging

    visible: paging !== null && paging.shown
    spacing: 8

    OpsBtn {
        objectName: "pagerPrevious"
        label: "上一页"
        enabled: root.paging !== null && root.paging.canGoBack
        onClicked: root.paging.previous()
    }
    Item { Layout.fillWidth: true }
    OpsCaption {
        objectName: "pagerLabel"
        text: root.paging ? root.paging.label : ""
    }
    Item { Layout.fillWidth: true }
    OpsBtn {
        objectName: "pagerNext"
        label: "下一页"
        enabled: root.paging !== null && root.paging.canGoForward
        onClicked: root.paging.next()
    }
}
