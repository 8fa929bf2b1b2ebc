import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The long-press sheet of one row: a header naming the row (its title, a status pill and a caption) beside
// the close button, the sheet's action rows (its children, usually QuickActionRow), and an optional footer.
// Bind `target` to the screen state's row: the sheet is up while it is set and keeps showing that row
// (`shown`) while it slides away after the state cleared it. Rows only report; the screen state acts.
SheetFrame {
    id: sheet

    /// The row the screen state holds, or null.
    property var target: null
    /// The row on screen: the last target, kept while the sheet slides away.
    property var shown: null

    property string title
    property int titleSize: 17
    /// 1, or more for a title that wraps.
    property int titleLines: 1
    /// A one-line figure (a key) that shrinks to fit instead of being cut.
    property bool titleFits: false
    property string titleObjectName: "quickTitle"
    property string statusText
    property color statusColor: Palette.positive
    property string caption
    property bool captionMono: false
    default property alias actions: actionColumn.data
    /// Below the action rows (a button of its own).
    property alias footer: footerSlot.data

    signal dismissed()

    presented: target !== null && target !== undefined
    onTargetChanged: if (target !== null && target !== undefined) shown = target
    // Built while its row is already set (a lazily built sheet).
    Component.onCompleted: if (target !== null && target !== undefined) shown = target
    onClosed: dismissed()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            spacing: 10
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 5
                HeadingText {
                    objectName: sheet.titleFits ? "" : sheet.titleObjectName
                    Layout.fillWidth: true
                    visible: !sheet.titleFits
                    text: sheet.title
                    font.pixelSize: sheet.titleSize
                    wrapMode: sheet.titleLines > 1 ? Text.Wrap : Text.NoWrap
                    maximumLineCount: sheet.titleLines
                    elide: Text.ElideRight
                }
                FigureText {
                    objectName: sheet.titleFits ? sheet.titleObjectName : ""
                    Layout.fillWidth: true
                    visible: sheet.titleFits
                    text: sheet.title
                    color: Palette.textPrimary
                    font.pixelSize: sheet.titleSize
                    font.weight: Font.Medium
                    font.family: Typography.mono
                    minimumScale: 9 / 13
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    StatusPill {
                        objectName: "quickStatus"
                        compact: true
                        text: sheet.statusText
                        color: sheet.statusColor
                    }
                    CaptionText {
                        objectName: "quickCaption"
                        Layout.fillWidth: true
                        visible: sheet.caption.length > 0
                        text: sheet.caption
                        font.pixelSize: 10
                        font.family: sheet.captionMono ? Typography.mono : Typography.family
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
            }
            SheetCloseButton {
                Layout.leftMargin: 4
                onClicked: sheet.close()
            }
        }

        ColumnLayout {
            id: actionColumn
            Layout.fillWidth: true
            spacing: 9
        }
        ColumnLayout {
            id: footerSlot
            Layout.fillWidth: true
            spacing: 0
        }
        Item { Layout.fillHeight: true }
    }
}
