import Vantrel
import QtQuick

// A confirmation shown as the one alert: up while it waits, with its texts; the action button runs what waits,
// and any other way of closing drops it.
AlertDialog {
    id: alert

    property Confirmation confirmation: null

    objectName: "confirmationAlert"
    presented: confirmation?.pending ?? false
    title: confirmation?.title ?? ""
    message: confirmation?.message ?? ""
    confirmTitle: confirmation?.confirmTitle ?? ""
    destructive: confirmation?.destructive ?? false
    onAccepted: alert.confirmation?.confirm()
    onClosed: alert.confirmation?.dismiss()
}
