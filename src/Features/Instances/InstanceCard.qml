import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One instance of the list: what identifies and runs it, and its three everyday actions. A long press asks
// for the quick actions. The card only reports; the screen opens the sheets.
GlassCard {
    id: card

    required property var instance
    required property string name
    required property string instanceIDText
    required property string versionText
    required property string accessText
    required property string strategyLabel
    required property bool maintenance
    required property bool encrypted
    required property string secretKey
    required property string maskedKey
    required property bool busy

    signal editRequested()
    signal maintenanceRequested()
    signal deleteRequested()
    signal quickActionsRequested()
    /// A copy button: the instance number or the key, whole.
    signal copyRequested(string text)

    objectName: "instanceCard"
    padding: 16
    // The kit card's look, with the long press over the whole card (the content does not take presses).
    background: Rectangle {
        radius: 14
        color: Palette.surface
        border.width: 1
        border.color: Palette.stroke
        LongPressHandler {
            onLongPressed: card.quickActionsRequested()
        }
    }

    // A positioner, not a layout: a layout nested in the card's own missed the name's growth when it wrapped.
    Column {
        Layout.fillWidth: true
        spacing: 12

        // Laid out by hand, for the same reason: the wrapping name sets the header's height.
        Item {
            objectName: "cardHeader"
            width: parent.width
            implicitHeight: Math.max(identity.height, status.height)

            Column {
                id: identity
                width: parent.width - status.width - 8
                spacing: 5
                HeadingText {
                    objectName: "instanceName"
                    width: parent.width
                    text: card.name
                    font.pixelSize: 17
                    wrapMode: Text.Wrap
                }
                Row {
                    spacing: 6
                    // As wide as the number needs; cut at the end, on one line, only where the column is narrower.
                    CaptionText {
                        objectName: "instanceIDText"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, identity.width - numberChip.width - 6)
                        text: card.instanceIDText
                        maximumLineCount: 1
                        font.family: Typography.mono
                        elide: Text.ElideRight
                    }
                    InstanceCopyChip {
                        id: numberChip
                        objectName: "copyNumber"
                        anchors.verticalCenter: parent.verticalCenter
                        onClicked: card.copyRequested(card.instanceIDText)
                    }
                }
            }
            Column {
                id: status
                anchors.right: parent.right
                spacing: 6
                StatusPill {
                    objectName: "statusPill"
                    anchors.right: parent.right
                    text: card.maintenance ? "维护中" : "运行中"
                    color: card.maintenance ? Palette.amber : Palette.mint
                }
                CaptionText {
                    objectName: "versionText"
                    anchors.right: parent.right
                    text: card.versionText
                    font.pixelSize: 10
                    font.family: Typography.mono
                }
            }
        }

        RowLayout {
            width: parent.width
            spacing: 10
            Row {
                spacing: 4
                HeadingText {
                    id: count
                    objectName: "accessCount"
                    text: card.accessText
                    font.pixelSize: 24
                }
                CaptionText {
                    y: count.baselineOffset - baselineOffset
                    text: "次访问"
                    font.pixelSize: 10
                }
            }
            Item { Layout.fillWidth: true }
            Row {
                spacing: 6
                StatusPill {
                    objectName: "strategyPill"
                    compact: true
                    text: card.strategyLabel
                    color: Palette.violet
                }
                StatusPill {
                    objectName: "encryptPill"
                    compact: true
                    text: card.encrypted ? "已加密" : "未加密"
                    color: card.encrypted ? Palette.sky : Palette.textTertiary
                }
            }
        }

        Rectangle {
            objectName: "keyRow"
            width: parent.width
            visible: card.secretKey.length > 0
            implicitHeight: keyRow.implicitHeight + 14
            radius: 10
            color: Palette.backgroundLift
            RowLayout {
                id: keyRow
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 8
                CaptionText {
                    text: "密钥"
                    font.pixelSize: 10
                }
                CaptionText {
                    objectName: "maskedKey"
                    Layout.fillWidth: true
                    text: card.maskedKey
                    color: Palette.textSecondary
                    font.family: Typography.mono
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                InstanceCopyChip {
                    objectName: "copyKey"
                    onClicked: card.copyRequested(card.secretKey)
                }
            }
        }

        HairlineDivider { width: parent.width }

        RowLayout {
            width: parent.width
            spacing: 8
            InstanceSmallAction {
                objectName: "editAction"
                symbol: "square.and.pencil"
                title: "编辑"
                tint: Palette.sky
                onClicked: card.editRequested()
            }
            InstanceSmallAction {
                objectName: "maintenanceAction"
                symbol: card.maintenance ? "play.fill" : "pause.fill"
                title: card.maintenance ? "恢复" : "维护"
                tint: Palette.amber
                onClicked: card.maintenanceRequested()
            }
            InstanceSmallAction {
                objectName: "deleteAction"
                symbol: "trash"
                title: "删除"
                tint: Palette.coral
                onClicked: card.deleteRequested()
            }
            Item { Layout.fillWidth: true }
            ActivitySpinner {
                objectName: "busySpinner"
                visible: card.busy
                color: Palette.mint
                implicitWidth: 14
                implicitHeight: 14
            }
        }
    }
}
