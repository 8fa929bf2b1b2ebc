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

        HeadingText {
            id: titleText
            objectName: "sectionTitle"
            Layout.fillWidth: true
            text: root.title
            wrapMode: Text.Wrap
        }
        CaptionText {
            objectName: "sectionSubtitle"
            Layout.fillWidth: true
            visible: root.subtitle !== null && root.subtitle !== undefined
            text: visible ? root.subtitle : ""
            font.pixelSize: 12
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
