import Vantrel
import QtQuick
import QtQuick.Layouts

// The common frame of the tab screens: a header with the title, an optional one-line subtitle under it
// and optional buttons, then the content filling the rest. It draws no background.
// `refreshAction` and `signOutAction` are functions; null means no button. `extraButton` is a Component
// placed before the refresh button.
Item {
    id: root

    property string title
    property var subtitle: null
    property var refreshAction: null
    property var signOutAction: null
    property Component extraButton: null

    default property alias content: contentArea.data
    readonly property Item contentItem: contentArea

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            id: header
            objectName: "scaffoldHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 6
            Layout.bottomMargin: 14
            spacing: 8

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3

                HeadingText {
                    objectName: "scaffoldTitle"
                    Layout.fillWidth: true
                    text: root.title
                    font.pixelSize: 26
                    wrapMode: Text.Wrap
                }
                CaptionText {
                    objectName: "scaffoldSubtitle"
                    Layout.fillWidth: true
                    visible: root.subtitle !== null && root.subtitle !== undefined
                    text: visible ? root.subtitle : ""
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
            Loader {
                objectName: "scaffoldExtra"
                active: root.extraButton !== null
                visible: active
                sourceComponent: root.extraButton
            }
            IconAction {
                objectName: "scaffoldRefresh"
                visible: typeof root.refreshAction === "function"
                icon: "arrow.clockwise"
                tint: Palette.textPrimary
                onClicked: root.refreshAction.call(null)
            }
            IconAction {
                objectName: "scaffoldSignOut"
                visible: typeof root.signOutAction === "function"
                icon: "rectangle.portrait.and.arrow.right"
                tint: Palette.coral
                onClicked: root.signOutAction.call(null)
            }
        }

        Item {
            id: contentArea
            objectName: "scaffoldContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
