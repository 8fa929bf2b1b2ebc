import Vantrel
import QtQuick

// The app's mark in the primary text colour of the current scheme, `size` points square.
Image {
    required property real size

    width: size
    height: size
    source: Palette.dark ? "image://appmark/dark" : "image://appmark/light"
    fillMode: Image.PreserveAspectFit
    // Made at the size it is drawn (the engine multiplies by the screen's pixel ratio) and drawn one to one:
    // a larger image minified on screen needs mipmaps, which software OpenGL builds and samples with shaders
    // compiled on the spot, well over 100 ms at launch.
    sourceSize.width: size
    sourceSize.height: size
    smooth: true
}
