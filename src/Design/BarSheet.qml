import Vantrel
import QtQuick

// A full-height sheet that draws its own bar, edge to edge: no grabber and no frame padding around it. A
// stray tap on the strip above does not close it: its bar's button or a swipe does.
SheetFrame {
    detentHeight: 0
    tapOutsideCloses: false
    showsGrabber: false
    leftPadding: 0
    rightPadding: 0
    bottomPadding: 0
}
