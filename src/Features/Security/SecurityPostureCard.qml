import Vantrel
import QtQuick
import QtQuick.Layouts

// The posture in one word, a colour and the number of incidents in the summary window.
GlassCard {
    id: root
    objectName: "postureCard"

    required property SecurityCenterViewModel model
    readonly property color tint: Palette[model.postureTone]

    padding: 18
    spacing: 14

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 6
            HeadingText {
                objectName: "postureTitle"
                Layout.fillWidth: true
                text: root.model.postureTitle
            }
            CaptionText {
                objectName: "postureDetail"
                Layout.fillWidth: true
                text: root.model.postureDetail
                wrapMode: Text.Wrap
            }
        }
        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 46
            implicitHeight: 46
            radius: 23
            color: Palette.withOpacity(root.tint, 0.16)
            SymbolImage {
                anchors.centerIn: parent
                name: root.model.postureIcon
                size: 19
                weight: Font.DemiBold
                color: root.tint
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        // A long count shrinks to what the unit and the pill leave, so nothing runs off the card.
        FigureText {
            objectName: "postureCount"
            Layout.alignment: Qt.AlignBaseline
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.maximumWidth: implicitWidth
            text: root.model.snapshot.incidentsWindowText
            color: Palette.textPrimary
            font.pixelSize: 38
            font.weight: Font.DemiBold
            minimumScale: 0.25
        }
        CaptionText {
            Layout.alignment: Qt.AlignBaseline
            text: "条事件"
            font.pixelSize: 12
        }
        Item { Layout.fillWidth: true }
        StatusPill {
            objectName: "riskPill"
            Layout.alignment: Qt.AlignVCenter
            compact: true
            text: root.model.riskPillText
            color: Palette[root.model.riskPillTone]
        }
    }
}
