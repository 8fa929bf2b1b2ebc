import Vantrel
import QtQuick
import QtTest

// The maintenance sheet draws its own grabber inside its content: a swipe down from it, or from the title
// below it, still reaches the frame and closes the sheet.
TestCase {
    id: testCase
    name: "MaintenanceSheet"
    width: 390
    height: 844
    when: windowShown

    property bool shown: false

    InstanceMaintenanceSheet {
        id: sheet
        presented: testCase.shown
        instance: ({ maintenanceMode: false })
        onClosed: testCase.shown = false
    }

    SignalSpy { id: confirmed; target: sheet; signalName: "confirmed" }

    function test_swipeDownCloses_data() {
        return [{ tag: "from the grabber", name: "maintenanceGrabber", y: 2 },
                { tag: "from the title", name: "maintenanceTitle", y: 5 }]
    }

    function test_swipeDownCloses(data) {
        confirmed.clear()
        shown = true
        tryCompare(sheet, "opened", true)
        const from = findChild(sheet.contentItem, data.name)
        verify(from)
        const start = from.mapToItem(testCase, from.width / 2, data.y)
        mouseDrag(testCase, start.x, start.y, 0, 220, Qt.LeftButton, Qt.NoModifier, 10)
        tryCompare(sheet, "visible", false)
        compare(shown, false)
        compare(confirmed.count, 0)
    }
}
