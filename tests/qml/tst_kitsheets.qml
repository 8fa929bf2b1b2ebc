import Vantrel
import QtQuick
import QtTest

// The sheet frame, the confirmation sheet and the instance picker, driven the way a screen drives them.
TestCase {
    id: testCase
    name: "KitSheets"
    width: 390
    height: 844
    when: windowShown

    // The presenting screen's state.
    property bool confirmShown: false
    property var placeholder: null
    property string commandValue: ""
    property var confirmedValues: []
    property bool pickerShown: false
    property var chosen: null
    property var picks: []

    ConfirmSheet {
        id: confirm
        presented: testCase.confirmShown
        icon: "trash.fill"
        tint: Palette.coral
        title: "删除卡密"
        message: "删除后不可恢复，将影响 3 张卡密。"
        destructive: true
        inputPlaceholder: testCase.placeholder
        inputText: testCase.commandValue
        confirmTitle: "删除卡密"
        onInputEdited: (text) => testCase.commandValue = text
        onConfirm: testCase.confirmedValues = testCase.confirmedValues.concat([testCase.commandValue])
        onClosed: testCase.confirmShown = false
    }

    InstanceSelectionSheet {
        id: picker
        presented: testCase.pickerShown
        title: "选择实例"
        selectedID: testCase.chosen
        instances: [{ id: 11, name: "桌面客户端" }, { id: 12, name: "插件市场" }, { id: 13, name: "测试环境" }]
        onSelect: (id) => { testCase.picks = testCase.picks.concat([id]); testCase.chosen = id }
        onClosed: testCase.pickerShown = false
    }

    // A field of the screen behind, and a sheet over it that cannot be dismissed (a forced update).
    property bool lockedShown: false
    TextInput {
        id: behind
        width: 200
        height: 40
    }
    SheetFrame {
        id: locked
        presented: testCase.lockedShown
        interactiveDismiss: false
        detentHeight: 300
        onClosed: testCase.lockedShown = false
        Item {}
    }

    SignalSpy { id: confirmSpy; target: confirm; signalName: "confirm" }
    SignalSpy { id: confirmClosed; target: confirm; signalName: "closed" }
    SignalSpy { id: selectSpy; target: picker; signalName: "select" }

    function init() {
        confirmShown = false
        pickerShown = false
        placeholder = null
        commandValue = ""
        confirmedValues = []
        chosen = null
        picks = []
        confirm.interactiveDismiss = true
        tryCompare(confirm, "visible", false)
        tryCompare(picker, "visible", false)
        confirmSpy.clear()
        confirmClosed.clear()
        selectSpy.clear()
    }

    function child(sheet, name) {
        const item = findChild(sheet.contentItem, name)
        verify(item, "no " + name)
        return item
    }

    function openConfirm() {
        confirmShown = true
        tryCompare(confirm, "opened", true)
    }

    function test_confirmHeights_data() {
        return [
            { tag: "no input", placeholder: null, height: 370 },
            { tag: "input", placeholder: "备注内容（留空则清空）", height: 440 },
            { tag: "input with an empty placeholder", placeholder: "", height: 440 }
        ]
    }

    function test_confirmHeights(data) {
        placeholder = data.placeholder
        openConfirm()
        compare(confirm.height, data.height)
        compare(child(confirm, "confirmInput").visible, data.placeholder !== null)
        compare(confirm.y + confirm.height, testCase.height)
    }

    function test_confirmCallsOnceThenCloses() {
        openConfirm()
        const button = child(confirm, "confirmButton")
        mouseClick(button)
        mouseClick(button)
        compare(confirmSpy.count, 1)
        tryCompare(confirm, "visible", false)
        compare(confirmShown, false, "the closing is written back to the presenter's state")
        compare(confirmSpy.count, 1)

        // A new presentation confirms again.
        openConfirm()
        mouseClick(child(confirm, "confirmButton"))
        compare(confirmSpy.count, 2)
    }

    function test_cancelClosesWithoutConfirming() {
        openConfirm()
        mouseClick(child(confirm, "confirmCancel"))
        tryCompare(confirm, "visible", false)
        compare(confirmSpy.count, 0)
        compare(confirmShown, false)
    }

    function test_inputReachesThePresenterBeforeConfirm() {
        placeholder = "解绑上限（留空=不限）"
        openConfirm()
        const field = child(confirm, "fieldInput")
        mouseClick(field)
        keyClick(Qt.Key_4)
        keyClick(Qt.Key_2)
        compare(commandValue, "42")
        mouseClick(child(confirm, "confirmButton"))
        compare(confirmedValues, ["42"])
    }

    function test_emptyInputIsPassedOnUnchanged() {
        placeholder = "备注内容（留空则清空）"
        openConfirm()
        mouseClick(child(confirm, "confirmButton"))
        compare(confirmedValues, [""])
    }

    function test_presenterStateStillDrivesTheFieldAfterTyping() {
        placeholder = "备注"
        openConfirm()
        const field = child(confirm, "fieldInput")
        mouseClick(field)
        keyClick(Qt.Key_A)
        compare(commandValue, "a")
        commandValue = "reset"
        compare(field.text, "reset")
    }

    function test_swipeDownDismissesUnlessDisabled_data() {
        return [
            { tag: "long drag", dismissible: true, dy: 220, delay: 10, closes: true },
            { tag: "short fast flick", dismissible: true, dy: 60, delay: 5, closes: true },
            { tag: "long drag, not dismissible", dismissible: false, dy: 220, delay: 10, closes: false }
        ]
    }

    function test_swipeDownDismissesUnlessDisabled(data) {
        confirm.interactiveDismiss = data.dismissible
        openConfirm()
        const grabber = child(confirm, "sheetGrabber")
        const start = grabber.mapToItem(testCase, grabber.width / 2, 2)
        mouseDrag(testCase, start.x, start.y, 0, data.dy, Qt.LeftButton, Qt.NoModifier, data.delay)
        if (data.closes) {
            tryCompare(confirm, "visible", false)
            tryCompare(testCase, "confirmShown", false)
        } else {
            // A sheet that stays settles back to its place; one that wrongly closed would not.
            tryCompare(confirm, "dragOffset", 0)
            verify(confirm.opened)
        }
        compare(confirmShown, !data.closes)
        compare(confirmSpy.count, 0)
        confirmShown = false
    }

    function test_shortDragSpringsBack() {
        openConfirm()
        const grabber = child(confirm, "sheetGrabber")
        // Slowly, so the release carries no flick; in window coordinates, since the sheet follows the finger.
        const start = grabber.mapToItem(testCase, grabber.width / 2, 2)
        mousePress(testCase, start.x, start.y)
        // Down and back: the release's recent samples begin and end at the same offset, so it carries no
        // flick however quickly the moves come.
        for (const dy of [40, 60, 40])
            mouseMove(testCase, start.x, start.y + dy)
        compare(confirm.dragOffset > 20, true)
        mouseRelease(testCase, start.x, start.y + 40)
        tryCompare(confirm, "dragOffset", 0)
        verify(confirm.opened)
        compare(confirmShown, true)
    }

    // Keys go to an open sheet and never to a field behind it, also when that field asks for them after
    // the sheet opened (the sign-in screen built under the update prompt); it has them back when the
    // sheet closes.
    function test_sheetTakesTheKeysAndGivesThemBack() {
        behind.text = ""
        behind.forceActiveFocus()
        verify(behind.activeFocus)
        lockedShown = true
        tryCompare(locked, "opened", true)
        verify(!behind.activeFocus)
        keyClick(Qt.Key_A)
        compare(behind.text, "")

        behind.forceActiveFocus()
        verify(!behind.activeFocus)
        keyClick(Qt.Key_B)
        compare(behind.text, "")

        lockedShown = false
        tryCompare(locked, "visible", false)
        verify(behind.activeFocus)
        keyClick(Qt.Key_C)
        compare(behind.text, "c")
        behind.focus = false
    }

    // A field inside a sheet keeps the keys it was given.
    function test_fieldInASheetKeepsTheKeys() {
        placeholder = "备注"
        openConfirm()
        const field = child(confirm, "fieldInput")
        mouseClick(field)
        verify(field.activeFocus)
        behind.forceActiveFocus()
        verify(!behind.activeFocus)
        confirmShown = false
        tryCompare(confirm, "visible", false)
    }

    function test_pickerHeight() {
        pickerShown = true
        tryCompare(picker, "opened", true)
        compare(picker.height, 480)
    }

    function test_pickerHandsTheTappedIdAndCloses() {
        pickerShown = true
        tryCompare(picker, "opened", true)
        mouseClick(child(picker, "option1"))
        compare(picks, [12])
        compare(selectSpy.count, 1)
        tryCompare(picker, "visible", false)
        compare(pickerShown, false)

        // The mark follows the caller's choice; tapping the chosen row reports it again.
        pickerShown = true
        tryCompare(picker, "opened", true)
        verify(child(child(picker, "option1"), "optionCheck").visible)
        verify(!child(child(picker, "option0"), "optionCheck").visible)
        mouseClick(child(picker, "option1"))
        compare(picks, [12, 12])
    }

    function test_pickerMarksNothingForAnUnknownChoice_data() {
        return [{ tag: "none", chosen: null }, { tag: "not in the list", chosen: 99 }]
    }

    function test_pickerMarksNothingForAnUnknownChoice(data) {
        chosen = data.chosen
        pickerShown = true
        tryCompare(picker, "opened", true)
        for (let i = 0; i < 3; ++i)
            verify(!child(child(picker, "option" + i), "optionCheck").visible, "row " + i)
        verify(!child(picker, "optionNone").visible)
    }

    function test_pickerCloseButtonReportsNothing() {
        chosen = 13
        pickerShown = true
        tryCompare(picker, "opened", true)
        mouseClick(child(picker, "sheetClose"))
        tryCompare(picker, "visible", false)
        compare(selectSpy.count, 0)
        compare(chosen, 13)
        compare(pickerShown, false)
    }

    function test_pickerTakesRecordsWithIdAndName() {
        picker.instances = [{ id: "7", name: "Seven", extra: true }]
        chosen = 7
        pickerShown = true
        tryCompare(picker, "opened", true)
        const row = child(picker, "option0")
        compare(child(row, "optionLabel").text, "Seven")
        verify(child(row, "optionCheck").visible, "a numeric text id matches its number")
        mouseClick(row)
        compare(picks, ["7"])
        picker.instances = [{ id: 11, name: "桌面客户端" }, { id: 12, name: "插件市场" }, { id: 13, name: "测试环境" }]
    }
}
