import Vantrel
import QtQuick
import QtQuick.Controls
import QtTest

// Behaviour of the kit's controls, labels and placeholders.
Item {
    id: stage
    width: 390
    height: 844

TestCase {
    id: testCase
    name: "KitComponents"
    when: windowShown

    Component { id: primaryComponent; PrimaryActionButton { width: 300; title: "进入控制台"; icon: "arrow.right.circle.fill" } }
    Component { id: ghostComponent; GhostButton { title: "重试"; tint: Palette.mint } }
    Component { id: emptyComponent; EmptyStateView { width: 390; height: 400; icon: "key"; title: "还没有卡密" } }
    Component { id: errorComponent; ErrorStateView { width: 390; height: 400 } }
    Component { id: keyValueComponent; KeyValueRow { width: 300; label: "备注" } }
    Component { id: chipsComponent; ChipSelector { width: 390 } }
    Component { id: scaffoldComponent; ScreenScaffold { width: 390; height: 600; title: "卡密" } }
    Component { id: fieldComponent; DarkTextField { width: 300; placeholder: "请输入" } }
    Component { id: highlightComponent; HighlightStatCard { width: 350; title: "卡密总数"; value: "12,840"; icon: "key.fill" } }
    Component { id: statComponent; StatTile { width: 120; label: "在线卡密"; icon: "bolt.fill" } }
    Component { id: loginComponent; LoginView { width: 390; height: 844 } }
    Component { id: alertComponent; AlertDialog { title: "确认删除子账号"; message: "该操作不可撤销。"; confirmTitle: "删除"; destructive: true } }
    Component { id: pressComponent; Rectangle { width: 200; height: 80; property alias handler: handler; LongPressHandler { id: handler } } }
    Component { id: signalSpyComponent; SignalSpy {} }
    Component { id: bareFieldComponent; BareTextField { width: 200; placeholderText: "请输入账号" } }
    Component {
        id: buttonAfterFieldComponent
        Column {
            width: 300
            property alias field: field
            property alias button: button
            BareTextField { id: field; width: 300 }
            PrimaryActionButton { id: button; width: 300; title: "进入控制台" }
        }
    }
    Component {
        id: scrollComponent
        Item {
            width: 200
            height: 300
            property alias flick: flick
            property alias bar: bar
            property real contentTall: 200
            Flickable { id: flick; anchors.fill: parent; contentHeight: parent.contentTall }
            ScrollIndicatorBar { id: bar; flickable: flick }
        }
    }

    function make(component, props) {
        const item = createTemporaryObject(component, stage, props || {})
        verify(item)
        return item
    }

    function spy(target, signalName) {
        return make(signalSpyComponent, { target: target, signalName: signalName })
    }

    function child(item, name) {
        const found = findChild(item, name)
        verify(found, "no " + name)
        return found
    }

    function test_primaryButtonStates_data() {
        return [
            { tag: "ready", loading: false, enabled: true, reacts: true, spinner: false, icon: true, opacity: 1 },
            { tag: "loading", loading: true, enabled: true, reacts: false, spinner: true, icon: false, opacity: 0.4 },
            { tag: "disabled", loading: false, enabled: false, reacts: false, spinner: false, icon: true, opacity: 0.4 },
            { tag: "loading and disabled", loading: true, enabled: false, reacts: false, spinner: true, icon: false, opacity: 0.4 }
        ]
    }

    function test_primaryButtonStates(data) {
        const button = make(primaryComponent, { loading: data.loading, enabled: data.enabled })
        const clicks = spy(button, "clicked")
        waitForRendering(button)
        mouseClick(button)
        compare(clicks.count, data.reacts ? 1 : 0)
        compare(child(button, "primarySpinner").visible, data.spinner)
        compare(child(button, "primaryIcon").visible, data.icon)
        compare(child(button, "primaryButton").opacity, data.opacity)
    }

    // The press goes to the button alone and takes the focus, so an input being edited lets go of the keyboard.
    function test_primaryButtonPressTakesTheFocus() {
        const column = make(buttonAfterFieldComponent)
        const clicks = spy(column.button, "clicked")
        column.field.forceActiveFocus()
        verify(column.field.activeFocus)
        waitForRendering(column)
        mouseClick(column.button)
        compare(clicks.count, 1)
        verify(!column.field.activeFocus)
    }

    function test_bareFieldPlaceholderShowsOnlyWhenEmpty_data() {
        return [
            { tag: "empty", text: "", shown: true },
            { tag: "typed", text: "vendor", shown: false },
            { tag: "blank typed", text: " ", shown: false }
        ]
    }

    function test_bareFieldPlaceholderShowsOnlyWhenEmpty(data) {
        const field = make(bareFieldComponent, { text: data.text })
        const placeholder = child(field, "placeholder")
        compare(placeholder.visible, data.shown)
        compare(placeholder.text, "请输入账号")
        compare(placeholder.font.pixelSize, field.font.pixelSize)
    }

    function test_scrollIndicatorOnlyForTallContentWhileMoving() {
        const fits = make(scrollComponent)
        verify(!fits.bar.visible)

        const tall = make(scrollComponent, { contentTall: 1200 })
        verify(tall.bar.visible)
        compare(tall.bar.opacity, 0)
        compare(tall.bar.height, 75)
        tall.flick.contentY = 450
        compare(tall.bar.y, 112.5)
        waitForRendering(tall)
        mousePress(tall.flick, 100, 250)
        for (let y = 240; y >= 100; y -= 20)
            mouseMove(tall.flick, 100, y, 16)
        verify(tall.flick.moving)
        tryVerify(() => tall.bar.opacity > 0.5)
        mouseRelease(tall.flick, 100, 100)
        tryVerify(() => !tall.flick.moving && tall.bar.opacity === 0, 5000)
    }

    function test_buttonsWithoutIconShowTheTitleAlone() {
        const primary = make(primaryComponent, { icon: "" })
        verify(!child(primary, "primaryIcon").visible)
        const ghost = make(ghostComponent)
        const withIcon = make(ghostComponent, { icon: "arrow.clockwise" })
        verify(withIcon.implicitWidth > ghost.implicitWidth + 12)
    }

    function test_emptyStateButtonNeedsTitleAndAction_data() {
        return [
            { tag: "both", actionTitle: "生成卡密", hasAction: true, shown: true },
            { tag: "title only", actionTitle: "生成卡密", hasAction: false, shown: false },
            { tag: "action only", actionTitle: null, hasAction: true, shown: false },
            { tag: "neither", actionTitle: null, hasAction: false, shown: false }
        ]
    }

    function test_emptyStateButtonNeedsTitleAndAction(data) {
        let runs = 0
        const view = make(emptyComponent, { actionTitle: data.actionTitle, action: data.hasAction ? function () { ++runs } : null })
        const button = child(view, "emptyAction")
        compare(button.visible, data.shown)
        if (data.shown) {
            mouseClick(button)
            compare(runs, 1)
        }
    }

    function test_emptyStateMessageIsOptional() {
        verify(!child(make(emptyComponent), "emptyMessage").visible)
        verify(child(make(emptyComponent, { message: "先生成一批卡密" }), "emptyMessage").visible)
    }

    function test_errorStateAlwaysOffersRetry() {
        const view = make(errorComponent, { message: "" })
        const retries = spy(view, "retry")
        const button = child(view, "retryButton")
        verify(button.visible)
        compare(button.title, "重试")
        mouseClick(button)
        compare(retries.count, 1)
    }

    function test_keyValueRowShowsDashOnlyWhenEmpty_data() {
        return [
            { tag: "empty", value: "", shown: "\u2014" },
            { tag: "one blank", value: " ", shown: " " },
            { tag: "text", value: "VIP", shown: "VIP" }
        ]
    }

    function test_keyValueRowShowsDashOnlyWhenEmpty(data) {
        const row = make(keyValueComponent, { value: data.value })
        compare(child(row, "kvValue").text, data.shown)
        verify(child(row, "kvValue").selectByMouse)
    }

    function test_chipCountsArePlainIntegers() {
        const counts = { all: 12840, unused: 0, used: 311 }
        const chips = make(chipsComponent, { items: ["all", "unused", "used"], title: (s) => s, count: (s) => counts[s], selection: "used" })
        compare(child(child(chips, "chip0"), "chipCount").text, "12840")
        compare(child(child(chips, "chip1"), "chipCount").text, "0")
        verify(!child(chips, "chip0").selected)
        verify(child(chips, "chip2").selected)
    }

    function test_chipsWithoutCountShowLabelsOnly() {
        const chips = make(chipsComponent, { items: ["a", "b"] })
        verify(!child(child(chips, "chip0"), "chipCount").visible)
    }

    function test_chipSelectionFollowsTheScreen() {
        const chips = make(chipsComponent, { items: ["all", "unused"], selection: "banned" })
        const activated = spy(chips, "activated")
        verify(!child(chips, "chip0").selected && !child(chips, "chip1").selected, "a value outside the items marks nothing")
        waitForRendering(chips)
        mouseClick(child(chips, "chip1"))
        compare(activated.count, 1)
        compare(activated.signalArguments[0][0], "unused")
        chips.selection = "unused"
        verify(child(chips, "chip1").selected)
        mouseClick(child(chips, "chip1"))
        compare(activated.count, 2, "tapping the selected chip sets it again")
    }

    function test_scaffoldButtons_data() {
        return [
            { tag: "none", refresh: false, signOut: false, extra: false },
            { tag: "refresh", refresh: true, signOut: false, extra: false },
            { tag: "all", refresh: true, signOut: true, extra: true }
        ]
    }

    function test_scaffoldButtons(data) {
        let refreshed = 0
        let signedOut = 0
        const scaffold = make(scaffoldComponent, {
            refreshAction: data.refresh ? function () { ++refreshed } : null,
            signOutAction: data.signOut ? function () { ++signedOut } : null,
            extraButton: data.extra ? Qt.createComponent("data:text/plain,") : null
        })
        const refresh = child(scaffold, "scaffoldRefresh")
        const signOut = child(scaffold, "scaffoldSignOut")
        compare(refresh.visible, data.refresh)
        compare(signOut.visible, data.signOut)
        if (!data.refresh && !data.signOut)
            compare(child(scaffold, "scaffoldTitle").width, scaffold.width - 40)
        if (data.refresh && data.signOut)
            verify(refresh.x < signOut.x)
        if (data.refresh) {
            mouseClick(refresh)
            compare(refreshed, 1)
        }
        if (data.signOut) {
            mouseClick(signOut)
            compare(signedOut, 1)
        }
    }

    function test_scaffoldSubtitleIsOneLine() {
        const scaffold = make(scaffoldComponent, { subtitle: "很长的副标题".repeat(20) })
        const subtitle = child(scaffold, "scaffoldSubtitle")
        verify(subtitle.visible)
        compare(subtitle.lineCount, 1)
        verify(!child(make(scaffoldComponent), "scaffoldSubtitle").visible)
    }

    function test_fieldModes_data() {
        return [
            { tag: "line", secure: false, axis: Qt.Horizontal, multiline: false, echo: TextInput.Normal },
            { tag: "secure", secure: true, axis: Qt.Horizontal, multiline: false, echo: TextInput.Password },
            { tag: "secure ignores the vertical axis", secure: true, axis: Qt.Vertical, multiline: false, echo: TextInput.Password },
            { tag: "vertical", secure: false, axis: Qt.Vertical, multiline: true, echo: TextInput.Normal }
        ]
    }

    function test_fieldModes(data) {
        const field = make(fieldComponent, { secure: data.secure, axis: data.axis })
        compare(field.multiline, data.multiline)
        compare(child(field, "fieldInput").visible, !data.multiline)
        if (!data.multiline)
            compare(child(field, "fieldInput").echoMode, data.echo)
        verify(field.hints & Qt.ImhNoPredictiveText)
        verify(field.hints & Qt.ImhNoAutoUppercase)
    }

    // A tap anywhere inside a field's box gives it the keys: on its text, below it, in the padding.
    function test_fieldTakesTheFocusWhereverTapped_data() {
        const rows = []
        // The import sheet's keys box is laid out taller than its lines.
        for (const [kind, axis, props] of [["line", Qt.Horizontal, {}], ["vertical", Qt.Vertical, {}],
                                           ["tall vertical", Qt.Vertical, { height: 200 }]]) {
            for (const spot of [{ name: "top left", x: 0.03, y: 0.08 }, { name: "middle", x: 0.5, y: 0.5 },
                                { name: "low", x: 0.5, y: 0.8 }, { name: "bottom", x: 0.5, y: 0.97 },
                                { name: "bottom right", x: 0.98, y: 0.97 }])
                rows.push({ tag: kind + ", " + spot.name, props: Object.assign({ axis: axis }, props), x: spot.x, y: spot.y })
        }
        return rows
    }

    function test_fieldTakesTheFocusWhereverTapped(data) {
        const field = make(fieldComponent, data.props)
        const other = make(bareFieldComponent, { y: 400 })
        other.forceActiveFocus()
        verify(!field.input.activeFocus)
        mouseClick(field, field.width * data.x, field.height * data.y)
        verify(field.input.activeFocus)
        keyClick(Qt.Key_A)
        compare(field.input.text, "a")
    }

    // A long text put into a field, when it is made or later, shows from its start; typing still follows
    // the cursor.
    function test_fieldShowsTheStartOfItsText() {
        const title = "公告标题".repeat(25)
        const field = make(fieldComponent, { text: title })
        const input = field.input
        const firstShown = () => input.positionAt(input.leftPadding + 1, input.height / 2)
        compare(firstShown(), 0)
        field.text = "另一条很长的标题".repeat(12)
        compare(firstShown(), 0)

        mouseClick(field, field.width - 20, field.height / 2)
        verify(input.activeFocus)
        input.cursorPosition = input.length
        keyClick(Qt.Key_A)
        field.text = input.text
        verify(firstShown() > 0, "the end being typed at stays in view")
    }

    function test_verticalFieldGrowsFromThreeToEightLines() {
        const field = make(fieldComponent, { axis: Qt.Vertical })
        const empty = field.height
        field.text = "1\n2\n3\n4\n5"
        const five = field.height
        field.text = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"
        const twelve = field.height
        field.text = "1"
        compare(field.height, empty, "one line still shows three")
        verify(five > empty)
        verify(twelve > five)
        const line = (five - empty) / 2
        verify(Math.abs((twelve - empty) - 5 * line) < 2, "stops growing at eight lines")
    }

    function test_highlightCardHidesEmptyUnitAndCaption() {
        const bare = make(highlightComponent)
        verify(!child(bare, "highlightUnit").visible)
        verify(!child(bare, "highlightCaption").visible)
        const full = make(highlightComponent, { unit: "张", caption: "较昨日 +128" })
        verify(child(full, "highlightUnit").visible)
        verify(child(full, "highlightCaption").visible)
    }

    // The Text that draws a figure, whether the figure is that Text or holds it.
    function drawnText(item) {
        return item.fontSizeMode !== undefined ? item : drawnText(item.children[0])
    }

    function test_shrunkFigureKeepsItsBaseline_data() {
        return [
            { tag: "tile", component: statComponent, name: "statValue", unit: "" },
            { tag: "highlight card", component: highlightComponent, name: "highlightValue", unit: "次" }
        ]
    }

    function test_shrunkFigureKeepsItsBaseline(data) {
        const baseline = function (card, name) {
            const text = drawnText(child(card, name))
            return text.mapToItem(card, 0, text.baselineOffset).y
        }
        const props = function (value) { return data.unit ? { value: value, unit: data.unit } : { value: value } }
        const fits = make(data.component, props("57"))
        const shrunk = make(data.component, props("9223372036854775807"))
        verify(drawnText(child(shrunk, data.name)).contentHeight < drawnText(child(fits, data.name)).contentHeight,
               "the long figure is drawn smaller")
        fuzzyCompare(baseline(shrunk, data.name), baseline(fits, data.name), 0.5)
        if (data.unit)
            fuzzyCompare(baseline(shrunk, "highlightUnit"), baseline(shrunk, data.name), 0.5)
    }

    function ancestor(item, name) {
        let it = item.parent
        while (it && it.objectName !== name)
            it = it.parent
        verify(it, "no " + name + " around " + item.objectName)
        return it
    }

    // Where typed text starts, measured from the edge of the box drawn around the input.
    function test_textStartsAtTheBoxInset_data() {
        return [
            { tag: "kit field", component: fieldComponent, props: {}, input: "fieldInput", box: "", inset: 14 },
            { tag: "kit field, vertical", component: fieldComponent, props: { axis: Qt.Vertical }, input: "fieldArea", box: "", inset: 14 },
            { tag: "sign-in account", component: loginComponent, props: {}, input: "usernameField", box: "loginInputBox", inset: 14 },
            { tag: "sign-in password", component: loginComponent, props: {}, input: "passwordField", box: "loginInputBox", inset: 14 }
        ]
    }

    function test_textStartsAtTheBoxInset(data) {
        const root = make(data.component, data.props)
        const input = child(root, data.input)
        input.text = "abc"
        input.cursorPosition = 0
        const box = data.box ? ancestor(input, data.box) : root
        compare(input.mapToItem(box, input.cursorRectangle.x, 0).x, data.inset)
    }

    // Neither sign-in field capitalises or predicts; the account prefers Latin, the password is sensitive.
    function test_signInFieldHints_data() {
        return [
            { tag: "account", input: "usernameField", hints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhPreferLatin },
            { tag: "password", input: "passwordField", hints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData }
        ]
    }

    function test_signInFieldHints(data) {
        compare(child(make(loginComponent, {}), data.input).inputMethodHints, data.hints)
    }

    // A form field never predicts; it capitalises only when asked for upper case, as the redemption code is.
    function test_formFieldHints_data() {
        return [
            { tag: "plain", props: {}, hints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase },
            { tag: "upper case", props: { keyboard: Qt.ImhUppercaseOnly }, hints: Qt.ImhNoPredictiveText | Qt.ImhUppercaseOnly },
            { tag: "digits, secure", props: { keyboard: Qt.ImhDigitsOnly, secure: true },
              hints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData | Qt.ImhHiddenText }
        ]
    }

    function test_formFieldHints(data) {
        compare(child(make(fieldComponent, data.props), "fieldInput").inputMethodHints, data.hints)
    }

    function test_longPressAfterThresholdWithinTenPoints_data() {
        return [
            { tag: "held", hold: 500, lag: 0, move: 0, longPress: true, tap: false },
            { tag: "held, moved a little", hold: 500, lag: 0, move: 6, longPress: true, tap: false },
            { tag: "short", hold: 100, lag: 0, move: 0, longPress: false, tap: true },
            { tag: "moved too far", hold: 500, lag: 0, move: 30, longPress: false, tap: false },
            // The clock passes the threshold while the events' own time stamps say the hold was short, as
            // when a busy event loop delivers the release late.
            { tag: "held while the events lag", hold: 0, lag: 500, move: 0, longPress: true, tap: false }
        ]
    }

    function test_longPressAfterThresholdWithinTenPoints(data) {
        const area = make(pressComponent)
        const longPresses = spy(area.handler, "longPressed")
        const taps = spy(area.handler, "tap")
        compare(area.handler.longPressThreshold, 0.35)
        waitForRendering(area)
        mousePress(area, 50, 40)
        if (data.move > 0)
            mouseMove(area, 50 + data.move, 40)
        if (data.lag > 0)
            wait(data.lag)
        // The delay both waits and advances the event time stamps, which the handler reads.
        mouseRelease(area, 50 + data.move, 40, Qt.LeftButton, Qt.NoModifier, data.hold)
        compare(longPresses.count, data.longPress ? 1 : 0)
        compare(taps.count, data.tap ? 1 : 0)
    }

    function test_alertRoles() {
        for (const role of ["alertConfirm", "alertCancel"]) {
            const alert = make(alertComponent)
            const accepted = spy(alert, "accepted")
            const rejected = spy(alert, "rejected")
            alert.presented = true
            tryCompare(alert, "opened", true)
            mouseClick(child(alert.contentItem, role))
            compare(accepted.count, role === "alertConfirm" ? 1 : 0)
            compare(rejected.count, role === "alertCancel" ? 1 : 0)
            tryCompare(alert, "visible", false)
        }
    }
}
}
