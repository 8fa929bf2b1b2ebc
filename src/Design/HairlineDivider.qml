import Vantrel
import QtQuick

// A 1-point line, as wide as its width or its layout (Layout.fillWidth) makes it. No width of its own: a size
// hint that followed the parent's width re-arranged the layout around it on every arrangement, and Qt's
// layouts then could stop following the other items' sizes (a card's texts ran out of it).
Rectangle {
    implicitHeight: 1
    color: Palette.stroke
}
