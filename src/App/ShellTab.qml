import QtQuick

// The root of a tab's screen, and all the shell and a tab know of each other: the shell tells the tab when it
// becomes current and when it is left, and the tab asks for another tab through goToTab.
Item {
    /// Each time the tab is selected, the first time right after it was built.
    signal tabBecameCurrent()
    /// Each time another tab is selected while this one was current.
    signal tabLeft()
    /// Asks the shell to select that tab (an AppTab value).
    signal goToTab(int tab)
}
