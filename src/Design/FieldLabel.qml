import Vantrel
import QtQuick

// The caption above a form field.
CaptionText {
    font.pixelSize: 12
}
