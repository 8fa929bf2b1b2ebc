import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The floating bar of select mode: the selection count, select-all, the seven batch commands and the
// busy indicator. Its buttons only stage a command; the screen confirms and runs it.
Rectangle {
    id: bar

    property CardsViewModel model
    property CardsScreenState screen

    // The bar's commands in order, with their icons.
    readonly property var commands: [
        { command: CardCommand.Activate, icon: "play.fill" },
        { command: CardCommand.Deactivate, icon: "pause.fill" },
        { command: CardCommand.ResetHWID, icon: "arrow.triangle.2.circlepath" },
        { command: CardCommand.SetRemarks, icon: "text.bubble.fill" },
        { command: CardCommand.SetUnbindLimit, icon: "number.circle.fill" },
        { command: CardCommand.BanFirstIP, icon: "hand.raised.fill" },
        { command: CardCommand.Delete, icon: "trash.fill" }
    ]

    objectName: "batchBar"
    implicitHeight: column.implicitHeight + 28
    radius: 20
    color: Palette.surfaceHigh
    border.width: 1
    border.color: Palette.strokeStrong

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            CaptionText {
                objectName: "batchCount"
                text: "已选 " + (bar.model ? bar.model.selectionCount : 0) + " 张"
                color: Palette.textPrimary
                font.pixelSize: 12
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                objectName: "selectAllButton"
                Press.face: text
                contentItem: CaptionText {
                    text: bar.model && bar.model.allFilteredSelected ? "取消全选" : "全选"
                    color: Palette.mint
                }
                background: null
                onClicked: bar.model.toggleSelectAll()
            }
        }

        Flickable {
            Layout.fillWidth: true
            implicitHeight: commandRow.implicitHeight
            contentWidth: commandRow.implicitWidth
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Row {
                id: commandRow
                spacing: 8
                Repeater {
                    model: bar.commands
                    AbstractButton {
                        id: action
                        Press.face: text
                        required property var modelData
                        readonly property color tint: Palette[CardPresentation.commandTint(modelData.command)]
                        objectName: "batchAction" + modelData.command
                        enabled: bar.model !== null && bar.model.selectionCount > 0
                        opacity: enabled ? 1 : 0.45
                        leftPadding: 11
                        rightPadding: 11
                        topPadding: 8
                        bottomPadding: 8
                        contentItem: Row {
                            spacing: 5
                            SymbolImage {
                                anchors.verticalCenter: parent.verticalCenter
                                name: action.modelData.icon
                                size: 11
                                weight: Font.DemiBold
                                color: action.tint
                            }
                            CaptionText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: CardPresentation.commandTitle(action.modelData.command)
                                color: action.tint
                            }
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: Palette.withOpacity(action.tint, 0.14)
                        }
                        onClicked: bar.screen.batchCommand(modelData.command)
                    }
                }
            }
        }

        ActivitySpinner {
            objectName: "batchSpinner"
            Layout.alignment: Qt.AlignHCenter
            visible: bar.model !== null && bar.model.isWorking
            implicitWidth: 16
            implicitHeight: 16
            color: Palette.mint
        }
    }
}
