import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Picks one instance out of the list the caller fetched ({id, name} objects or records). A row tap emits
// `select` with that id and closes the sheet; the close button and a swipe close it without a choice.
// The mark follows `selectedID`, which the caller updates itself in onSelect.
SheetFrame {
    id: sheet

    property string title
    property var instances: []
    property var selectedID: null
    property bool allowsNone: false
    property string noneLabel: "不关联实例"

    signal select(var id)

    detentHeight: 480

    function hasSelection() {
        return selectedID !== null && selectedID !== undefined
    }

    function choose(id) {
        sheet.select(id)
        sheet.close()
    }

    component OptionRow: AbstractButton {
        id: row

        property var rowId: null
        property string label
        property string subtitle
        property bool selected: false

        Layout.fillWidth: true
        leftPadding: 13
        rightPadding: 13
        topPadding: 12
        bottomPadding: 12
        opacity: down ? 0.75 : 1

        contentItem: RowLayout {
            spacing: 12

            Rectangle {
                implicitWidth: 36
                implicitHeight: 36
                radius: 11
                color: row.selected ? Palette.withOpacity(Palette.mint, 0.18) : Palette.surfaceHigh
                SymbolImage {
                    anchors.centerIn: parent
                    name: "shippingbox.fill"
                    size: 14
                    weight: Font.DemiBold
                    color: row.selected ? Palette.mint : Palette.textTertiary
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                HeadingText {
                    objectName: "optionLabel"
                    Layout.fillWidth: true
                    text: row.label
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                }
                CaptionText {
                    Layout.fillWidth: true
                    visible: row.subtitle.length > 0
                    text: row.subtitle
                    font.pixelSize: 10
                    wrapMode: Text.Wrap
                }
            }
            SymbolImage {
                objectName: "optionCheck"
                visible: row.selected
                name: "checkmark.circle.fill"
                size: 17
                weight: Font.DemiBold
                color: Palette.mint
            }
        }
        background: Rectangle {
            radius: 16
            color: Palette.surface
            border.width: 1
            border.color: row.selected ? Palette.withOpacity(Palette.mint, 0.45) : Palette.stroke
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            spacing: 8

            HeadingText {
                objectName: "pickerTitle"
                Layout.fillWidth: true
                text: sheet.title
                elide: Text.ElideRight
            }
            SheetCloseButton {
                onClicked: sheet.close()
            }
        }

        Flickable {
            id: scroller
            objectName: "pickerList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: rows.implicitHeight + 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            ColumnLayout {
                id: rows
                width: scroller.width
                spacing: 9

                OptionRow {
                    objectName: "optionNone"
                    visible: sheet.allowsNone
                    rowId: null
                    label: sheet.noneLabel
                    selected: !sheet.hasSelection()
                    onClicked: sheet.choose(null)
                }
                Repeater {
                    model: sheet.instances
                    OptionRow {
                        required property var modelData
                        required property int index
                        objectName: "option" + index
                        rowId: modelData.id
                        label: modelData.name === undefined ? "" : String(modelData.name)
                        selected: sheet.hasSelection() && Number(sheet.selectedID) === Number(modelData.id)
                        onClicked: sheet.choose(modelData.id)
                    }
                }
            }
        }
    }
}
