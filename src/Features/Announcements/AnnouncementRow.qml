import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One announcement of the list: state, title and instance, enable/disable and delete, its id or a spinner
// while its switch or deletion runs. A tap asks for the editor, a long press for the quick actions.
Rectangle {
    id: row

    required property var announcement
    required property string title
    required property bool active
    required property string softwareName
    required property string idText
    required property bool busy

    signal editRequested()
    signal toggleRequested()
    signal deleteRequested()
    signal quickActionsRequested()

    objectName: "announcementRow"
    implicitHeight: column.implicitHeight + 28
    radius: 18
    color: Palette.withOpacity(Palette.surface, 0.85)
    border.width: 1
    border.color: Palette.stroke

    LongPressHandler {
        onTap: row.editRequested()
        onLongPressed: row.quickActionsRequested()
    }

    component RowButton: AbstractButton {
        id: button
        Press.face: button.title + "|" + button.symbol
        property string symbol
        property string title
        property color tint
        leftPadding: 9
        rightPadding: 9
        topPadding: 6
        bottomPadding: 6
        opacity: down ? 0.6 : 1
        contentItem: Row {
            spacing: 4
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                name: button.symbol
                size: 9
                color: button.tint
            }
            CaptionText {
                anchors.verticalCenter: parent.verticalCenter
                text: button.title
                color: button.tint
                font.pixelSize: 10
            }
        }
        background: Rectangle {
            radius: height / 2
            color: Palette.withOpacity(button.tint, 0.12)
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 38
                implicitHeight: 38
                radius: 12
                color: row.active ? Palette.withOpacity(Palette.mint, 0.14) : Palette.surfaceHigh
                SymbolImage {
                    anchors.centerIn: parent
                    name: row.active ? "megaphone.fill" : "megaphone"
                    size: 15
                    weight: Font.DemiBold
                    color: row.active ? Palette.mint : Palette.textTertiary
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 4
                HeadingText {
                    objectName: "announcementTitle"
                    Layout.fillWidth: true
                    text: row.title
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                CaptionText {
                    objectName: "announcementSoftware"
                    Layout.fillWidth: true
                    visible: row.softwareName.length > 0
                    text: row.softwareName
                    font.pixelSize: 10
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
            StatusPill {
                Layout.alignment: Qt.AlignTop
                Layout.leftMargin: 4
                compact: true
                text: row.active ? "已启用" : "已停用"
                color: row.active ? Palette.mint : Palette.textTertiary
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            RowButton {
                objectName: "toggleButton"
                symbol: row.active ? "pause.fill" : "play.fill"
                title: row.active ? "停用" : "启用"
                tint: row.active ? Palette.amber : Palette.mint
                onClicked: row.toggleRequested()
            }
            RowButton {
                objectName: "deleteButton"
                symbol: "trash"
                title: "删除"
                tint: Palette.coral
                onClicked: row.deleteRequested()
            }
            Item { Layout.fillWidth: true }
            ActivitySpinner {
                objectName: "rowSpinner"
                visible: row.busy
                color: Palette.accent
                implicitWidth: 12
                implicitHeight: 12
            }
            CaptionText {
                objectName: "idText"
                visible: !row.busy
                text: row.idText
                font.pixelSize: 9
                font.family: Typography.mono
            }
        }
    }
}
