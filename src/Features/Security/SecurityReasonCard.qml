import Vantrel
import QtQuick
import QtQuick.Layouts

// The most frequent blocking reasons, each with a bar in proportion to the largest count.
GlassCard {
    id: root
    objectName: "reasonCard"

    required property SecurityReasonListModel reasons

    padding: 16

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 14

        SectionHeader {
            Layout.fillWidth: true
            title: "高频拦截原因"
            subtitle: "近 7 天"
        }

        Repeater {
            model: root.reasons

            ColumnLayout {
                id: entry
                required property string name
                required property string countText
                required property real share
                objectName: "reasonEntry"
                Layout.fillWidth: true
                spacing: 6

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    CaptionText {
                        objectName: "reasonName"
                        Layout.fillWidth: true
                        text: entry.name
                        color: Palette.textSecondary
                        font.pixelSize: 12
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    CaptionText {
                        objectName: "reasonCount"
                        Layout.leftMargin: 6
                        text: entry.countText
                        color: Palette.textPrimary
                        font.pixelSize: 12
                        font.family: Typography.mono
                    }
                }
                Rectangle {
                    id: track
                    Layout.fillWidth: true
                    implicitHeight: 5
                    radius: 2.5
                    color: Palette.backgroundLift
                    Rectangle {
                        objectName: "reasonBar"
                        height: parent.height
                        width: Math.min(track.width, Math.max(track.width * entry.share, 4))
                        radius: 2.5
                        color: Palette.withOpacity(Palette.coral, 0.6)
                    }
                }
            }
        }
    }
}
