import Vantrel
import QtQuick
import QtTest

// The switch's knob stands out from its track in both schemes, for each tint the screens give it.
Item {
    id: stage
    width: 390
    height: 200

    TestCase {
        id: testCase
        name: "KitSwitch"
        when: windowShown

        Component { id: switchComponent; TintedSwitch {} }

        function cleanup() {
            Palette.forcedScheme = ""
        }

        // WCAG's contrast ratio of two opaque colours (1 to 21).
        function luminance(c) {
            const channel = v => v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
            return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
        }
        function contrast(a, b) {
            const la = luminance(a), lb = luminance(b)
            return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
        }

        function test_switchedOnKnobStandsOut_data() {
            return [
                { tag: "mint, light", scheme: "light", tint: "mint" },
                { tag: "mint, dark", scheme: "dark", tint: "mint" },
                { tag: "accent, light", scheme: "light", tint: "accent" },
                { tag: "accent, dark", scheme: "dark", tint: "accent" }
            ]
        }

        function test_switchedOnKnobStandsOut(data) {
            Palette.forcedScheme = data.scheme
            const toggle = createTemporaryObject(switchComponent, stage, { x: 20, y: 20, tint: Palette[data.tint] })
            verify(toggle)
            const track = findChild(toggle, "switchTrack")
            const knob = findChild(toggle, "switchKnob")
            verify(track && knob)

            mouseClick(toggle) // switched on as a finger does it
            verify(toggle.checked)
            // Knob and track change colour together; once the track has its tint, both are done.
            tryVerify(() => Qt.colorEqual(track.color, Palette[data.tint]), 1000)
            // Non-text controls need 3:1 against what is next to them.
            verify(contrast(knob.color, track.color) >= 3, "knob " + knob.color + " on track " + track.color)
        }

        // A scheme switch while the switch is on recolours knob and track together.
        function test_schemeSwitchRecoloursTheKnob() {
            Palette.forcedScheme = "light"
            const toggle = createTemporaryObject(switchComponent, stage, { x: 20, y: 20, checked: true, tint: Qt.binding(() => Palette.accent) })
            const track = findChild(toggle, "switchTrack")
            const knob = findChild(toggle, "switchKnob")
            tryVerify(() => Qt.colorEqual(track.color, "#1c1c1e"), 1000)
            verify(contrast(knob.color, track.color) >= 3)
            Palette.forcedScheme = "dark"
            tryVerify(() => Qt.colorEqual(track.color, "#f2f2f7"), 1000)
            verify(contrast(knob.color, track.color) >= 3, "knob " + knob.color + " on track " + track.color)
        }
    }
}
