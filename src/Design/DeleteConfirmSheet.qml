import Vantrel
import QtQuick

// The delete confirmation of a list screen: up while its screen state holds a row to delete; the confirm
// button deletes that row through the state.
ConfirmSheet {
    id: sheet

    required property RowScreenState screen

    objectName: "deleteConfirm"
    presented: screen.confirmingDelete
    icon: "trash.fill"
    tint: Palette.coral
    destructive: true
    confirmTitle: "确认删除"
    onConfirm: sheet.screen.confirmDelete()
    onClosed: sheet.screen.dismissDelete()
}
