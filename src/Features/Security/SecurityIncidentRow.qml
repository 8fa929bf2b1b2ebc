import Vantrel
import QtQuick
import QtQuick.Layouts

// One incident: a severity bar, the reason with its severity and age, what was done, the machine and the
// instance.
Rectangle {
    id: row
    objectName: "incidentRow"

    required property string title
    required property string severityLabel
    required property string severityTone
    required property string age
    required property string actionLabel
    required property string actionTone
    required property real actionOpacity
    required property string machineText
    required property string softwareName
    readonly property color severityColor: Palette[severityTone]

    implicitHeight: content.implicitHeight + 26
    radius: 16
    color: Palette.withOpacity(Palette.surface, 0.85)
    border.width: 1
    border.color: Palette.stroke

    RowLayout {
        id: content
        x: 13
        y: 13
        width: parent.width - 26
        spacing: 11

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 3
            implicitHeight: 36
            radius: 2
            color: row.severityColor
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 5

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                HeadingText {
                    objectName: "incidentTitle"
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    text: row.title
                    font.pixelSize: 14
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                StatusPill {
                    objectName: "severityPill"
                    compact: true
                    text: row.severityLabel
                    color: row.severityColor
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
                CaptionText {
                    objectName: "incidentAge"
                    text: row.age
                    font.pixelSize: 9
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.minimumHeight: 12
                spacing: 8
                CaptionText {
                    objectName: "incidentAction"
                    visible: row.actionLabel.length > 0
                    text: row.actionLabel
                    color: Palette.withOpacity(Palette[row.actionTone], row.actionOpacity)
                    font.pixelSize: 10
                }
                CaptionText {
                    objectName: "incidentMachine"
                    Layout.fillWidth: true
                    visible: row.machineText.length > 0
                    text: row.machineText
                    font.pixelSize: 10
                    font.family: Typography.mono
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item { Layout.fillWidth: true; visible: row.machineText.length === 0 }
            }

            CaptionText {
                objectName: "incidentSoftware"
                Layout.fillWidth: true
                visible: row.softwareName.length > 0
                text: row.softwareName
                font.pixelSize: 9
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
