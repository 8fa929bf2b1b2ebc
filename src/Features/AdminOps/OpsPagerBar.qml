import Vantrel
import QtQuick
import QtQuick.Layouts

// Previous and next page around "第 p/n 页 · 共 t 条"; shown only when there is more than one page's worth.
RowLayout {
    id: root

    property var page: 1
    property int pageSize: 30
    property var total: 0

    /// The page the user asked for, one before or after `page`.
    signal pageRequested(var page)

    readonly property bool canGoBack: OpsPager.canGoBack(page)
    readonly property bool canGoForward: OpsPager.canGoForward(page, total, pageSize)

    visible: OpsPager.shown(total, pageSize)
    spacing: 8

    OpsBtn {
        objectName: "pagerPrevious"
        label: "上一页"
        enabled: root.canGoBack
        opacity: enabled ? 1 : 0.45
        onClicked: if (root.canGoBack) root.pageRequested(root.page - 1)
    }
    Item { Layout.fillWidth: true }
    Text {
        objectName: "pagerLabel"
        text: OpsPager.label(root.page, root.total, root.pageSize)
        textFormat: Text.PlainText
        color: Palette.textSecondary
        font.pixelSize: 11
        font.weight: Font.Medium
    }
    Item { Layout.fillWidth: true }
    OpsBtn {
        objectName: "pagerNext"
        label: "下一页"
        enabled: root.canGoForward
        opacity: enabled ? 1 : 0.45
        onClicked: if (root.canGoForward) root.pageRequested(root.page + 1)
    }
}
