import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One card of the card list. The roles come from CardListModel; taps go back to the screen.
Item {
    id: row

    required property int index
    required property var card
    required property string key
    required property string statusLabel
    required property string statusColor
    required property string softwareLabel
    required property string durationLabel
    required property string expiryText
    required property string remarks
    required property string ipText
    required property bool selected

    property bool selecting: false

    signal tapped()
    signal longPressed()
    signal copyRequested()

    readonly property color tone: Palette[statusColor] !== undefined ? Palette[statusColor] : Palette.positive

    objectName: "cardRow" + index
    implicitHeight: frame.implicitHeight

    Rectangle {
        id: frame
        objectName: "cardRowFrame"
        anchors.fill: parent
        implicitHeight: content.implicitHeight + 26
        radius: 16
        color: row.selected ? Palette.withOpacity(Palette.mint, 0.10) : Palette.withOpacity(Palette.surface, 0.85)
        border.width: 1
        border.color: row.selected ? Palette.withOpacity(Palette.mint, 0.5) : Palette.stroke

        LongPressHandler {
            onTap: row.tapped()
            onLongPressed: row.longPressed()
        }

        RowLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 13
            spacing: 10

            Rectangle {
                objectName: "statusBar"
                Layout.alignment: Qt.AlignTop
                implicitWidth: 3
                implicitHeight: 40
                radius: 2
                color: Palette.withOpacity(row.tone, 0.75)
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    // The mark slides in and out with select mode (the key makes room for it as it comes).
                    Item {
                        id: markSlot
                        objectName: "selectionMarkSlot"
                        property real reveal: row.selecting ? 1 : 0
                        Behavior on reveal {
                            NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
                        }
                        visible: reveal > 0
                        clip: true
                        Layout.preferredWidth: (mark.implicitWidth + 8) * reveal
                        implicitHeight: mark.implicitHeight
                        SymbolImage {
                            id: mark
                            objectName: "selectionMark"
                            anchors.verticalCenter: parent.verticalCenter
                            opacity: markSlot.reveal
                            name: row.selected ? "checkmark.circle.fill" : "circle"
                            size: 15
                            color: row.selected ? Palette.mint : Palette.textTertiary
                        }
                    }
                    FigureText {
                        objectName: "cardKey"
                        Layout.fillWidth: true
                        text: row.key
                        color: Palette.textPrimary
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        font.family: Typography.mono
                        minimumScale: 10 / 13
                    }
                }
                // Only the instance name gives way to a narrow row: the validity and the expiry stay whole.
                // Widths are whole pixels rounded up: a layout that rounds a text's own width down cuts it.
                RowLayout {
                    objectName: "cardDetail"
                    Layout.fillWidth: true
                    spacing: 0
                    DetailText {
                        objectName: "cardSoftware"
                        Layout.fillWidth: true
                        Layout.maximumWidth: Math.ceil(implicitWidth)
                        text: row.softwareLabel
                        elide: Text.ElideRight
                    }
                    DetailText {
                        objectName: "cardValidity"
                        Layout.preferredWidth: Math.ceil(implicitWidth)
                        text: "  ·  " + row.durationLabel + (row.expiryText.length > 0 ? "  ·  " + row.expiryText : "")
                    }
                    Item { Layout.fillWidth: true }
                }
                // Remarks and the first IP each take what they need; when both cannot, the IP stays whole (up to
                // a long IPv6 address) and the remarks are cut.
                RowLayout {
                    objectName: "cardExtra"
                    Layout.fillWidth: true
                    visible: row.remarks.length > 0 || row.ipText.length > 0
                    spacing: 10
                    Text {
                        objectName: "cardRemarks"
                        visible: row.remarks.length > 0
                        Layout.fillWidth: true
                        Layout.maximumWidth: Math.ceil(implicitWidth)
                        text: row.remarks
                        textFormat: Text.PlainText
                        color: Palette.withOpacity(Palette.amber, 0.9)
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        objectName: "cardIp"
                        visible: row.ipText.length > 0
                        Layout.fillWidth: true
                        Layout.maximumWidth: Math.ceil(implicitWidth)
                        Layout.minimumWidth: Math.min(Math.ceil(implicitWidth), 160)
                        text: row.ipText
                        textFormat: Text.PlainText
                        color: Palette.textTertiary
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        font.family: Typography.mono
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Item { Layout.fillWidth: true }
                }
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: 8
                StatusPill {
                    objectName: "cardStatus"
                    Layout.alignment: Qt.AlignRight
                    text: row.statusLabel
                    color: row.tone
                    compact: true
                }
                AbstractButton {
                    id: copyButton
                    objectName: "copyKeyButton"
                    Press.face: text
                    Layout.alignment: Qt.AlignRight
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 6
                    bottomPadding: 6
                    contentItem: Row {
                        spacing: 4
                        SymbolImage {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "doc.on.doc"
                            size: 10
                            weight: Font.DemiBold
                            color: Palette.mint
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "复制"
                            textFormat: Text.PlainText
                            color: Palette.mint
                            font.pixelSize: 10
                            font.weight: Font.Medium
                        }
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: Palette.withOpacity(Palette.mint, 0.13)
                        border.width: 0.8
                        border.color: Palette.withOpacity(Palette.mint, 0.3)
                    }
                    onClicked: row.copyRequested()
                }
            }
        }
    }

    // The second line's parts: small tertiary text on one line.
    component DetailText: Text {
        textFormat: Text.PlainText
        color: Palette.textTertiary
        font.pixelSize: 10
        font.weight: Font.Medium
        maximumLineCount: 1
    }
}
