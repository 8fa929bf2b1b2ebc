import Vantrel
import QtQuick
import QtQuick.Layouts

// What a screen shows from its model's contentState: the loading view, the error view with its retry, the
// empty view, or its content (this item's children). It takes the implicit height of what it shows; with no
// children of its own it hides in the content state, so content laid out beside it takes its place. Which
// state shows when is the model's rule (LoadableViewModel's StateRule), not this view's.
Item {
    id: root

    /// A LoadableViewModel (a screen gallery may hand in an object with contentState and errorMessage).
    property var model: null
    /// Names the three views: <prefix>Loading, <prefix>Error, <prefix>Empty.
    property string namePrefix
    property string loadingText: "加载中…"
    property string emptyIcon
    property string emptyTitle
    property var emptyMessage: null
    property var emptyActionTitle: null
    property var emptyAction: null
    /// The empty state as its title alone in a card, where a list would stand (a section's list), in place of
    /// the centred empty view.
    property bool emptyAsNote: false
    default property alias content: contentSlot.data

    readonly property int contentState: model ? model.contentState : LoadableViewModel.Content
    readonly property bool showsContent: contentState === LoadableViewModel.Content

    visible: contentSlot.children.length > 0 || !showsContent
    implicitWidth: parent ? parent.width : 0
    implicitHeight: contentState === LoadableViewModel.Loading ? loading.implicitHeight
                  : contentState === LoadableViewModel.Error ? error.implicitHeight
                  : contentState === LoadableViewModel.Empty ? (emptyAsNote ? note.implicitHeight : empty.implicitHeight)
                  : contentHeight

    // What the content asks for: each child's own height below its top. Read from implicit heights, so a
    // child that fills this view (a list) asks for nothing and its height never feeds back into this one.
    readonly property real contentHeight: {
        let height = 0
        for (let i = 0; i < contentSlot.children.length; ++i) {
            const child = contentSlot.children[i]
            height = Math.max(height, child.y + child.implicitHeight)
        }
        return height
    }

    LoadingStateView {
        id: loading
        objectName: root.namePrefix + "Loading"
        anchors.fill: parent
        visible: root.contentState === LoadableViewModel.Loading
        text: root.loadingText
    }
    ErrorStateView {
        id: error
        objectName: root.namePrefix + "Error"
        anchors.fill: parent
        visible: root.contentState === LoadableViewModel.Error
        message: root.model ? root.model.errorMessage : ""
        onRetry: root.model.loadTask()
    }
    EmptyStateView {
        id: empty
        objectName: root.namePrefix + "Empty"
        anchors.fill: parent
        visible: root.contentState === LoadableViewModel.Empty && !root.emptyAsNote
        icon: root.emptyIcon
        title: root.emptyTitle
        message: root.emptyMessage
        actionTitle: root.emptyActionTitle
        action: root.emptyAction
    }
    GlassCard {
        id: note
        objectName: root.namePrefix + "EmptyNote"
        anchors.left: parent.left
        anchors.right: parent.right
        visible: root.contentState === LoadableViewModel.Empty && root.emptyAsNote
        Text {
            Layout.fillWidth: true
            text: root.emptyTitle
            textFormat: Text.PlainText
            color: Palette.textSecondary
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }
    Item {
        id: contentSlot
        anchors.fill: parent
        visible: root.showsContent
    }
}
