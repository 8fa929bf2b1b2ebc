import Vantrel
import QtQuick
import QtTest

// The palette's light and dark values, and a scheme switch recolouring what is already on screen.
TestCase {
    id: testCase
    name: "KitPalette"

    Rectangle { id: swatch; color: Palette.canvas }
    Text { id: label; color: Palette.textSecondary }
    AppMark { id: mark; size: 88 }

    function cleanup() {
        Palette.forcedScheme = ""
    }

    function test_platformDefaultIsLight() {
        // The offscreen platform's palette is light.
        compare(Palette.dark, false)
        compare(String(Palette.canvas), "#f5f5f7")
    }

    function test_valuesPerScheme_data() {
        return [
            { tag: "background light", scheme: "light", name: "background", value: "#f5f5f7" },
            { tag: "background dark", scheme: "dark", name: "background", value: "#08090a" },
            { tag: "surface dark", scheme: "dark", name: "surface", value: "#141517" },
            { tag: "positive light", scheme: "light", name: "positive", value: "#1f8a5f" },
            { tag: "negative dark", scheme: "dark", name: "negative", value: "#e05a5a" },
            { tag: "onPrimary dark", scheme: "dark", name: "onPrimary", value: "#0a0a0b" },
            { tag: "stroke light", scheme: "light", name: "stroke", value: "#14000000" },
            { tag: "stroke dark", scheme: "dark", name: "stroke", value: "#12ffffff" },
            { tag: "textPrimary dark", scheme: "dark", name: "textPrimary", value: "#ebffffff" },
            { tag: "textTertiary light", scheme: "light", name: "textTertiary", value: "#a1a1a6" }
        ]
    }

    function test_valuesPerScheme(data) {
        Palette.forcedScheme = data.scheme
        compare(String(Palette[data.name]), data.value)
    }

    function test_aliasesShareTheirBase_data() {
        return [
            { tag: "canvas", alias: "canvas", base: "background" },
            { tag: "accent", alias: "accent", base: "primaryFill" },
            { tag: "violet", alias: "violet", base: "accent" },
            { tag: "mint", alias: "mint", base: "positive" },
            { tag: "amber", alias: "amber", base: "caution" },
            { tag: "coral", alias: "coral", base: "negative" },
            { tag: "sky", alias: "sky", base: "info" }
        ]
    }

    function test_aliasesShareTheirBase(data) {
        for (const scheme of ["light", "dark"]) {
            Palette.forcedScheme = scheme
            verify(Qt.colorEqual(Palette[data.alias], Palette[data.base]), scheme)
        }
    }

    function test_switchRecoloursBoundItems() {
        Palette.forcedScheme = "dark"
        compare(Palette.dark, true)
        compare(String(swatch.color), "#08090a")
        compare(String(label.color), "#8cffffff")
        Palette.forcedScheme = "light"
        compare(String(swatch.color), "#f5f5f7")
        compare(String(label.color), "#6b6b70")
    }

    // The mark is served in any engine that imports the module, in the current scheme's colours, made at the
    // size it is drawn rather than at the size of its file.
    function test_markFollowsTheScheme() {
        for (const scheme of ["light", "dark"]) {
            Palette.forcedScheme = scheme
            compare(mark.source, "image://appmark/" + scheme)
            tryCompare(mark, "status", Image.Ready)
            compare(mark.implicitWidth, 88)
            compare(mark.implicitHeight, 88)
        }
    }

    function test_unknownSchemeFollowsThePlatform() {
        Palette.forcedScheme = "dark"
        Palette.forcedScheme = "sepia"
        compare(Palette.forcedScheme, "")
        compare(Palette.dark, false)
    }

    function test_withOpacityKeepsTheColourAndScalesAlpha() {
        Palette.forcedScheme = "dark"
        const c = Palette.withOpacity(Palette.textPrimary, 0.5)
        compare(Math.round(c.a * 100), 46)
        compare(Math.round(c.r * 255), 255)
        const m = Palette.withOpacity(Palette.mint, 0.14)
        compare(Math.round(m.a * 100), 14)
        verify(Qt.colorEqual(Qt.rgba(m.r, m.g, m.b, 1), Palette.mint))
    }
}
