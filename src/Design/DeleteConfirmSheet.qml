import Vantrel
import QtQuick

// The delete confirmation of a list screen: up while its confirmation waits, with that confirmation's texts;
// the confirm button runs what waits.
ConfirmSheet {
    id: sheet

    required property Confirmation confirmation

    objectName: "deleteConfirm"
    presented: confirmation.pending
    icon: "trash.fill"
    tint: Palette.coral
    title: confirmation.title
    message: confirmation.message
    destructive: confirmation.destructive
    confirmTitle: confirmation.confirmTitle
    onConfirm: sheet.confirmation.confirm()
    onClosed: sheet.confirmation.dismiss()
}
