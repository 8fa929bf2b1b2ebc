import Vantrel
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// "卡密操作": the list-level actions of the card tab. Its cards only call back; the screen closes it.
SheetFrame {
    id: sheet

    property int visibleCount: 0
    property int totalCount: 0

    signal generate()
    signal importCards()
    signal copyList()

    detentHeight: 430

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 18
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                HeadingText {
                    text: "卡密操作"
                }
                CaptionText {
                    objectName: "panelCounts"
                    text: "共 " + sheet.totalCount + " 张 · 当前筛选 " + sheet.visibleCount + " 张"
                }
            }
            Item { Layout.fillWidth: true }
            SheetCloseButton {
                onClicked: sheet.close()
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            QuickActionRow {
                objectName: "panelGenerate"
                large: true
                symbol: "wand.and.stars"
                tint: Palette.mint
                title: "批量生成卡密"
                subtitle: "一次生成多张，可设前缀、时长、解绑次数"
                onClicked: sheet.generate()
            }
            QuickActionRow {
                objectName: "panelImport"
                large: true
                symbol: "square.and.arrow.down"
                tint: Palette.sky
                title: "导入已有卡密"
                subtitle: "粘贴卡密文本，先校验再入库"
                onClicked: sheet.importCards()
            }
            QuickActionRow {
                objectName: "panelCopy"
                large: true
                symbol: "doc.on.doc"
                tint: Palette.violet
                title: "复制当前列表"
                subtitle: sheet.visibleCount < 1 ? "当前筛选没有卡密" : "把当前筛选的 " + sheet.visibleCount + " 条卡密复制到剪贴板"
                onClicked: sheet.copyList()
            }
        }
        Item { Layout.fillHeight: true }
    }
}
