import Vantrel
import QtQuick

// A one-line figure that shrinks to fit its width, down to `minimumScale` of its size, and is then cut.
// Text's own fitting draws a shrunk figure higher up; this one keeps it on the baseline of its full size,
// so it lines up with its neighbours and with a unit beside it.
Item {
    id: root

    property alias text: figure.text
    property alias color: figure.color
    property alias font: figure.font
    property real minimumScale: 0.6

    implicitWidth: figure.implicitWidth
    implicitHeight: figure.implicitHeight
    baselineOffset: fullSize.ascent

    Text {
        textFormat: Text.PlainText
        id: figure
        width: root.width
        // baselineOffset follows the fitted size; move the text so that baseline lands on the full one.
        y: fullSize.ascent - baselineOffset
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.round(font.pixelSize * root.minimumScale)
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    FontMetrics {
        id: fullSize
        font: figure.font
    }
}
