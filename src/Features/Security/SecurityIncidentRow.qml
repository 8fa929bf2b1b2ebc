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
                Text {
                    objectName: "incidentTitle"
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    text: row.title
                    textFormat: Text.PlainText
                    color: Palette.textPrimary
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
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
                Text {
                    objectName: "incidentAge"
                    text: row.age
                    textFormat: Text.PlainText
                    color: Palette.textTertiary
                    font.pixelSize: 9
                    font.weight: Font.Medium
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.minimumHeight: 12
                spacing: 8
                Text {
                    objectName: "incidentAction"
                    visible: row.actionLabel.length > 0
                    text: row.actionLabel
                    textFormat: Text.PlainText
                    color: Palette.withOpacity(Palette[row.actionTone], row.actionOpacity)
                    font.pixelSize: 10
                    font.weight: Font.Medium
                }
                Text {
                    objectName: "incidentMachine"
                    Layout.fillWidth: true
                    visible: row.machineText.length > 0
                    text: row.machineText
                    textFormat: Text.PlainText
                    color: Palette.textTertiary
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    font.family: Typography.mono
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item { Layout.fillWidth: true; visible: row.machineText.length === 0 }
            }

            Text {
                objectName: "incidentSoftware"
                Layout.fillWidth: true
                visible: row.softwareName.length > 0
                text: row.softwareName
                textFormat: Text.PlainText
                color: Palette.textTertiary
                font.pixelSize: 9
                font.weight: Font.Medium
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
