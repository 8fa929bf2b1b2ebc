import Vantrel
import QtQuick
import QtQuick.Controls

// The text input of forms. The screen owns the text: bind `text` to its state and write that state in
// onEdited (the field never assigns `text` itself, so the binding survives typing). `keyboard` takes
// input method hints; `secure` masks a one-line field; a vertical `axis` grows from 3 to 8 lines and
// scrolls beyond that. The placeholder is drawn as plain text: a Controls field would read a prompt that names
// tags ("<p>、<br>") as rich text and show line breaks and bold instead.
FocusScope {
    id: root

    property string placeholder
    property string text
    property int keyboard: Qt.ImhNone
    property bool secure: false
    property int axis: Qt.Horizontal
    readonly property bool multiline: !secure && axis === Qt.Vertical
    readonly property Item input: multiline ? area : line

    signal edited(string text)
    signal accepted()

    // No automatic capitals, unless `keyboard` asks for upper case: the hint for none would override it.
    readonly property int hints: keyboard | Qt.ImhNoPredictiveText
                                 | ((keyboard & (Qt.ImhPreferUppercase | Qt.ImhUppercaseOnly)) ? 0 : Qt.ImhNoAutoUppercase)
                                 | (secure ? Qt.ImhSensitiveData | Qt.ImhHiddenText : 0)

    implicitWidth: 200
    implicitHeight: multiline ? areaFrame.height + 26 : line.implicitHeight

    // A tap in the box's padding, or below the last line of a tall box, still means this field.
    TapHandler {
        onTapped: root.input.forceActiveFocus(Qt.MouseFocusReason)
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Palette.backgroundLift
        border.width: 1
        border.color: Palette.stroke
    }

    TextField {
        id: line
        objectName: "fieldInput"
        anchors.fill: parent
        visible: !root.multiline
        focus: !root.multiline
        text: root.text
        echoMode: root.secure ? TextInput.Password : TextInput.Normal
        inputMethodHints: root.hints
        color: Palette.textPrimary
        selectionColor: Palette.withOpacity(Palette.accent, 0.25)
        selectedTextColor: Palette.textPrimary
        font.pixelSize: 15
        leftPadding: 14
        rightPadding: 14
        topPadding: 13
        bottomPadding: 13
        background: null
        onTextEdited: root.edited(text)
        onAccepted: root.accepted()
        // A text set from outside (the form opening on a record) shows from its start, not its end.
        onTextChanged: if (!activeFocus) cursorPosition = 0

        Text {
            objectName: "fieldPlaceholder"
            x: line.leftPadding
            y: line.topPadding
            width: line.width - line.leftPadding - line.rightPadding
            height: line.height - line.topPadding - line.bottomPadding
            visible: line.length === 0 && line.preeditText.length === 0
            text: root.placeholder
            textFormat: Text.PlainText
            color: Palette.textTertiary
            font: line.font
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }

    Flickable {
        id: areaFrame
        x: 14
        y: 13
        width: parent.width - 28
        visible: root.multiline
        // The height of one laid-out line (fallback fonts for Chinese make it differ from the font's metrics).
        readonly property real lineHeight: area.contentHeight / Math.max(1, area.lineCount)
        height: Math.min(Math.max(area.contentHeight, lineHeight * 3), lineHeight * 8)
        contentWidth: width
        contentHeight: area.contentHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        TextArea.flickable: TextArea {
            id: area
            objectName: "fieldArea"
            focus: root.multiline
            text: root.text
            inputMethodHints: root.hints
            wrapMode: TextEdit.Wrap
            color: Palette.textPrimary
            selectionColor: Palette.withOpacity(Palette.accent, 0.25)
            selectedTextColor: Palette.textPrimary
            font.pixelSize: 15
            padding: 0
            // The Basic style adds 4 to the left padding; the frame already insets the text.
            leftPadding: 0
            background: null
            onTextChanged: if (root.multiline && text !== root.text) root.edited(text)

            Text {
                objectName: "fieldPlaceholder"
                width: area.width
                visible: area.length === 0 && area.preeditText.length === 0
                text: root.placeholder
                textFormat: Text.PlainText
                color: Palette.textTertiary
                font: area.font
                wrapMode: Text.Wrap
            }
        }
    }
}
