import Vantrel
import QtQuick

// One row of an OpsSectionList: a card at the list's width between its margins, hidden and inert while the list
// shows its states instead (a load runs: the loading view stands in its place).
GlassCard {
    readonly property OpsSectionList list: ListView.view as OpsSectionList
    readonly property bool shown: list ? list.showsRows : true

    width: list ? list.width - list.leftMargin - list.rightMargin : 0
    opacity: shown ? 1 : 0
    enabled: shown
}
