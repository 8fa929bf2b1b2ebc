import Vantrel
import QtQuick
import QtQuick.Layouts

// The header of a section's list: its cards in a column across the list's width. The list keeps the
// header's top in place whenever the header grows or shrinks.
ColumnLayout {
    required property OpsSectionList list

    width: list.width - list.leftMargin - list.rightMargin
    spacing: 12
    onImplicitHeightChanged: list.keepHeaderTop()
}
