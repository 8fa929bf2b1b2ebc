import Vantrel
import QtQuick

// The frame of the card form sheets (generate, import): full height, kept against a stray tap above (it
// closes by its bar or a swipe, so what it holds is not lost), a fresh form with its instance list fetched
// on every opening, and the instance picker the form's field opens.
SheetFrame {
    id: sheet

    property CardSheetForm sheetForm
    property alias pickerObjectName: picker.objectName

    function pickInstance() { picker.open() }

    detentHeight: 0
    tapOutsideCloses: false

    onAboutToShow: {
        sheetForm.reset()
        sheetForm.loadInstances()
    }

    InstanceSelectionSheet {
        id: picker
        title: "选择实例"
        instances: sheet.sheetForm ? sheet.sheetForm.instances : []
        selectedID: sheet.sheetForm ? sheet.sheetForm.selectedInstance : null
        allowsNone: false
        onSelect: (id) => sheet.sheetForm.selectedInstance = id
    }
}
