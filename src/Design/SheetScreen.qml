import QtQuick

// The root of a whole screen shown in a full-height sheet, and all the sheet and the screen know of each
// other: the sheet builds the screen as it opens (so the screen starts its load when it is completed) and
// closes when the screen asks through closeRequested.
Item {
    /// The screen's close button was pressed.
    signal closeRequested()
}
