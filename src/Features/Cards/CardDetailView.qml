import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// "卡密详情": every attribute of one card and its single-card commands. A command row only reports its
// command; the screen closes the sheet and stages the command once the sheet is gone.
SheetFrame {
    id: sheet

    /// The Card shown, or null.
    property var target: null
    property var card: null
    /// When the list that holds the card was loaded: its age counts to that load.
    property date loadedAt
    readonly property bool banned: card ? CardPresentation.isBanned(card) : false

    signal command(int command)

    // The age is worked out only while a card is shown: `card` still holds the last one while the sheet closes,
    // and it must not be read again once the screen has let it go.
    property string lastSeenText: ""
    function refreshAge() {
        if (target !== null && target !== undefined)
            lastSeenText = CardPresentation.detailLastSeen(target, loadedAt)
    }
    onTargetChanged: {
        if (target !== null && target !== undefined)
            card = target
        refreshAge()
    }
    onLoadedAtChanged: refreshAge()
    detentHeight: 0
    // A stray tap on the strip above must not lose what the sheet holds: it closes by its bar or a swipe.
    tapOutsideCloses: false

    readonly property var actions: [
        banned ? { icon: "play.circle.fill", title: "启用这张卡密", tint: "mint", command: CardCommand.Activate }
               : { icon: "pause.circle.fill", title: "停用这张卡密", tint: "amber", command: CardCommand.Deactivate },
        { icon: "arrow.triangle.2.circlepath", title: "重置机器码绑定", tint: "sky", command: CardCommand.ResetHWID },
        { icon: "text.bubble.fill", title: "修改备注", tint: "violet", command: CardCommand.SetRemarks },
        { icon: "number.circle.fill", title: "设置解绑上限", tint: "sky", command: CardCommand.SetUnbindLimit },
        { icon: "hand.raised.fill", title: "封禁首次 IP", tint: "amber", command: CardCommand.BanFirstIP },
        { icon: "trash.fill", title: "删除这张卡密", tint: "coral", command: CardCommand.Delete }
    ]

    readonly property var rows: {
        const c = sheet.card
        if (!c)
            return []
        const list = [
            { label: "卡密", value: c.key, mono: true },
            { label: "状态", value: CardPresentation.statusLabel(c), mono: false },
            { label: "所属实例", value: c.softwareName, mono: false },
            { label: "时长", value: c.durationLabel, mono: false },
            { label: "到期时间", value: CardPresentation.detailExpiry(c), mono: false },
            { label: "机器码", value: c.hwid, mono: true },
            { label: "首次 IP", value: c.firstIP, mono: true },
            { label: "最后活跃", value: sheet.lastSeenText, mono: false },
            { label: "已解绑", value: c.unbindCount + " 次", mono: false }
        ]
        if (c.remarks.length > 0)
            list.push({ label: "备注", value: c.remarks, mono: false })
        const bannedAt = CardPresentation.detailBannedAt(c)
        if (bannedAt.length > 0)
            list.push({ label: "封禁时间", value: bannedAt, mono: false })
        return list
    }

    CardSheetScaffold {
        anchors.fill: parent
        title: "卡密详情"
        onCloseClicked: sheet.close()

        GlassCard {
            objectName: "detailsCard"
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12
                SectionHeader {
                    Layout.fillWidth: true
                    title: "属性"
                }
                Repeater {
                    model: sheet.rows
                    ColumnLayout {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 12
                        HairlineDivider {
                            Layout.fillWidth: true
                            visible: index > 0
                        }
                        KeyValueRow {
                            objectName: "detailRow-" + modelData.label
                            Layout.fillWidth: true
                            label: modelData.label
                            value: modelData.value
                            mono: modelData.mono
                        }
                    }
                }
            }
        }

        GlassCard {
            objectName: "actionsCard"
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12
                SectionHeader {
                    Layout.fillWidth: true
                    title: "操作"
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Repeater {
                        model: sheet.actions
                        AbstractButton {
                            id: action
                            Press.face: text
                            required property var modelData
                            required property int index
                            readonly property color tint: Palette[modelData.tint]
                            objectName: "detailAction" + index
                            Layout.fillWidth: true
                            topPadding: 5
                            bottomPadding: 5
                            opacity: down ? 0.7 : 1
                            contentItem: RowLayout {
                                spacing: 10
                                Rectangle {
                                    implicitWidth: 26
                                    implicitHeight: 26
                                    radius: 13
                                    color: Palette.withOpacity(action.tint, 0.13)
                                    SymbolImage {
                                        anchors.centerIn: parent
                                        name: action.modelData.icon
                                        size: 13
                                        weight: Font.DemiBold
                                        color: action.tint
                                    }
                                }
                                Text {
                                    objectName: "detailActionTitle"
                                    Layout.fillWidth: true
                                    text: action.modelData.title
                                    textFormat: Text.PlainText
                                    color: Palette.textPrimary
                                    font.pixelSize: 13
                                    font.weight: Font.Medium
                                }
                                SymbolImage {
                                    name: "chevron.right"
                                    size: 10
                                    weight: Font.DemiBold
                                    color: Palette.textTertiary
                                }
                            }
                            background: Item {}
                            onClicked: sheet.command(modelData.command)
                        }
                    }
                }
            }
        }
    }
}
