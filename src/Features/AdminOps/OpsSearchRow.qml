import Vantrel
import QtQuick
import QtQuick.Layouts

// A section's search: the field bound to its searchText and, for a section that searches on request, its
// "查询". What the row holds besides (a filter chip) follows them.
RowLayout {
    id: root

    required property OpsSearchSection section
    property alias placeholderText: field.placeholderText
    property alias fieldName: field.objectName
    property alias buttonName: searchButton.objectName

    Layout.fillWidth: true
    spacing: 8

    OpsTextField {
        id: field
        Layout.fillWidth: true
        text: root.section.searchText
        onTextEdited: root.section.searchText = text
    }
    OpsBtn {
        id: searchButton
        visible: root.section.searchesOnRequest
        label: "查询"
        onClicked: root.section.search()
    }
}
