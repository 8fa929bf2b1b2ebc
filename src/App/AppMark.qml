import Vantrel
import QtQuick

// The app's mark in the primary text colour of the current scheme, scaled to fit its frame.
Image {
    source: Palette.dark ? "image://appmark/dark" : "image://appmark/light"
    fillMode: Image.PreserveAspectFit
    sourceSize.width: 264
    sourceSize.height: 264
    smooth: true
    mipmap: true
}
