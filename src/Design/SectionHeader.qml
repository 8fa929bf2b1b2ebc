import Vantrel
import QtQuick
import QtQuick.Layouts

// A section title with an optional second line and an optional trailing view (a Component).
RowLayout {
    id: root

    property string title
    property var subtitle: null
    property Component trailing: null

    spacing: 8

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignBaseline
        baselineOffset: titleText.y + titleText.baselineOffset
        spacing: 2

        Text {
            id: titleText
            objectName: "sectionTitle"
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            color: Palette.textPrimary
            font.pixelSize: 19
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "sectionSubtitle"
            Layout.fillWidth: true
            visible: root.subtitle !== null && root.subtitle !== undefined
            text: visible ? root.subtitle : ""
            textFormat: Text.PlainText
            color: Palette.textTertiary
            font.pixelSize: 12
            font.weight: Font.Medium
            wrapMode: Text.Wrap
        }
    }

    Loader {
        Layout.alignment: Qt.AlignBaseline
        active: root.trailing !== null
        sourceComponent: root.trailing
        baselineOffset: item ? (item as Item).baselineOffset : 0
    }
}
