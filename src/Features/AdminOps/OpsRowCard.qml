import Vantrel
import QtQuick

// One row of an OpsSectionList: a card at the list's width between its margins, hidden and inert while a
// load runs (the loading view stands in its place).
GlassCard {
    readonly property OpsSectionList list: ListView.view as OpsSectionList
    readonly property bool sectionLoading: list && list.sectionModel ? list.sectionModel.isLoading : false

    width: list ? list.width - list.leftMargin - list.rightMargin : 0
    opacity: sectionLoading ? 0 : 1
    enabled: !sectionLoading
}
