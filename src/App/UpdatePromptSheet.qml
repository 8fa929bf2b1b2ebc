import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Offers a newer version, or enforces it: a forced update shows neither skip nor later and cannot be
// swiped away. `info` is an AppUpdateInfo (or any object with its fields).
SheetFrame {
    id: sheet
    objectName: "updatePrompt"

    property var info: null
    property string currentVersion

    signal skipRequested()
    signal dismissRequested()

    readonly property bool forced: info ? info.forceUpdate === true : false
    readonly property string notes: info && info.updateContent ? info.updateContent : ""
    readonly property color theme: forced ? Palette.coral : Palette.mint

    detentHeight: prompt.detentHeight(notes)
    interactiveDismiss: !forced
    grabberGap: 18

    UpdatePrompt {
        id: prompt
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 18

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Rectangle {
                objectName: "updateTile"
                implicitWidth: 44
                implicitHeight: 44
                radius: 12
                color: Palette.withOpacity(sheet.theme, 0.14)
                SymbolImage {
                    anchors.centerIn: parent
                    name: "arrow.down.app.fill"
                    size: 20
                    weight: Font.DemiBold
                    color: sheet.theme
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                Text {
                    objectName: "updateTitle"
                    text: sheet.forced ? "发现重要更新" : "发现新版本"
                    textFormat: Text.PlainText
                    color: Palette.textPrimary
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                RowLayout {
                    spacing: 6
                    Text {
                        objectName: "updateVersions"
                        text: "v" + sheet.currentVersion + " \u2192 v" + (sheet.info ? sheet.info.latestVersion : "")
                        textFormat: Text.PlainText
                        color: Palette.textSecondary
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        font.family: Typography.mono
                    }
                    StatusPill {
                        objectName: "updateForcedPill"
                        visible: sheet.forced
                        compact: true
                        text: "必须更新"
                        color: Palette.coral
                    }
                }
            }
        }

        Rectangle {
            objectName: "updateNotes"
            visible: sheet.notes.length > 0
            Layout.fillWidth: true
            implicitHeight: Math.min(notesText.implicitHeight, 200) + 24
            radius: 12
            color: Palette.backgroundLift
            border.width: 1
            border.color: Palette.stroke

            Flickable {
                id: notesScroll
                anchors.fill: parent
                anchors.margins: 12
                clip: true
                contentWidth: width
                contentHeight: notesText.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                // In the box's right padding, so the indicator never covers the text.
                ScrollBar.vertical: ScrollBar {
                    parent: notesScroll.parent
                    anchors.top: notesScroll.top
                    anchors.bottom: notesScroll.bottom
                    anchors.right: parent.right
                    anchors.rightMargin: 1
                    policy: notesScroll.contentHeight > notesScroll.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                }

                Text {
                    id: notesText
                    width: notesScroll.width
                    text: sheet.notes
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Palette.textSecondary
                    font.pixelSize: 13
                }
            }
        }

        Text {
            objectName: "updateForcedNotice"
            visible: sheet.forced
            Layout.fillWidth: true
            text: "当前版本过低或存在关键修复，需更新后才能继续使用。"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Palette.coral
            font.pixelSize: 11
            font.weight: Font.Medium
        }

        PrimaryActionButton {
            objectName: "updateDownload"
            Layout.fillWidth: true
            title: "立即下载更新"
            icon: "arrow.down.circle.fill"
            tint: Palette.accent
            onClicked: prompt.download(sheet.info ? sheet.info.updateURL : "")
        }

        RowLayout {
            visible: !sheet.forced
            Layout.fillWidth: true
            spacing: 10

            Repeater {
                model: [
                    { name: "updateSkip", label: "跳过此版本", tone: Palette.textTertiary },
                    { name: "updateLater", label: "稍后再说", tone: Palette.textSecondary }
                ]
                delegate: Rectangle {
                    required property var modelData
                    required property int index
                    objectName: modelData.name
                    Layout.fillWidth: true
                    implicitHeight: label.implicitHeight + 22
                    radius: 12
                    color: Palette.surfaceHigh
                    opacity: tap.pressed ? 0.7 : 1

                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: modelData.label
                        textFormat: Text.PlainText
                        color: modelData.tone
                        font.pixelSize: 13
                        font.weight: Font.Medium
                    }
                    TapHandler {
                        id: tap
                        onTapped: index === 0 ? sheet.skipRequested() : sheet.dismissRequested()
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
