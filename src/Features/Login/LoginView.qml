import Vantrel
import QtQuick
import QtQuick.Layouts

// The sign-in screen. Every rule lives in LoginViewModel; this file lays it out and keeps the keyboard
// focus in step with the model's focusedField.
Item {
    id: root
    objectName: "loginView"

    readonly property alias model: model

    LoginViewModel {
        id: model
        onFocusedFieldChanged: root.applyFocus()
    }

    function applyFocus() {
        if (model.focusedField === LoginViewModel.Username)
            usernameField.forceActiveFocus()
        else if (model.focusedField === LoginViewModel.Password)
            passwordField.forceActiveFocus()
        else {
            usernameField.focus = false
            passwordField.focus = false
            root.forceActiveFocus()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Palette.canvas
    }

    ScrollIndicatorBar {
        objectName: "loginScrollIndicator"
        flickable: scroll
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 64 + 40
        boundsBehavior: Flickable.DragOverBounds
        // Dragging the form puts the keyboard away.
        onMovementStarted: if (model.focusedField !== LoginViewModel.None) model.focusedField = LoginViewModel.None

        ColumnLayout {
            id: column
            x: 24
            y: 64
            width: scroll.width - 48
            spacing: 26

            RowLayout {
                objectName: "loginHeader"
                Layout.fillWidth: true
                spacing: 12
                AppMark {
                    size: 38
                }
                HeadingText {
                    text: "Vantrel网络验证"
                    font.pixelSize: 20
                }
                Item { Layout.fillWidth: true }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 16

                LoginInputBlock {
                    Layout.fillWidth: true
                    title: "管理员账号"
                    icon: "person.crop.circle"

                    BareTextField {
                        id: usernameField
                        objectName: "usernameField"
                        Layout.fillWidth: true
                        text: model.username
                        onTextEdited: model.username = text
                        placeholderText: "请输入账号"
                        font.pixelSize: 15
                        // The hints are distinct bits, so their sum is the same value as "|" of them. Qt 6.4
                        // compiles "+" ahead but not "|", and its run-time lookup of a Qt enum first copies the
                        // whole Qt namespace (over a millisecond, on the way to this screen's first frame).
                        inputMethodHints: Qt.ImhNoAutoUppercase + Qt.ImhNoPredictiveText + Qt.ImhPreferLatin
                        EnterKey.type: Qt.EnterKeyNext
                        onActiveFocusChanged: if (activeFocus) model.focusedField = LoginViewModel.Username
                        onAccepted: model.focusedField = LoginViewModel.Password
                    }
                }

                LoginInputBlock {
                    Layout.fillWidth: true
                    title: "登录密码"
                    icon: "lock"

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10

                        BareTextField {
                            id: passwordField
                            objectName: "passwordField"
                            Layout.fillWidth: true
                            text: model.password
                            onTextEdited: model.password = text
                            echoMode: model.showPassword ? TextInput.Normal : TextInput.Password
                            placeholderText: "请输入密码"
                            font.pixelSize: 15
                            inputMethodHints: Qt.ImhNoAutoUppercase + Qt.ImhNoPredictiveText + Qt.ImhSensitiveData
                            EnterKey.type: Qt.EnterKeyGo
                            onActiveFocusChanged: if (activeFocus) model.focusedField = LoginViewModel.Password
                            onAccepted: model.submit()
                        }
                        Item {
                            objectName: "passwordEye"
                            implicitWidth: 24
                            implicitHeight: 24
                            SymbolImage {
                                anchors.centerIn: parent
                                name: model.showPassword ? "eye.slash" : "eye"
                                size: 13
                                weight: Font.Medium
                                color: Palette.textTertiary
                            }
                            TapHandler {
                                onTapped: model.showPassword = !model.showPassword
                            }
                        }
                    }
                }
            }

            Rectangle {
                objectName: "rememberToggle"
                Layout.fillWidth: true
                implicitHeight: rememberRow.implicitHeight + 22
                radius: 14
                color: Palette.withOpacity(Palette.surface, 0.6)
                border.width: 1
                border.color: model.rememberCredentials ? Palette.withOpacity(Palette.accent, 0.35) : Palette.stroke

                RowLayout {
                    id: rememberRow
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    anchors.topMargin: 11
                    anchors.bottomMargin: 11
                    spacing: 10

                    Rectangle {
                        objectName: "rememberBox"
                        implicitWidth: 22
                        implicitHeight: 22
                        radius: 6
                        color: model.rememberCredentials ? Palette.accent : "transparent"
                        border.width: 1.5
                        border.color: model.rememberCredentials ? Palette.accent : Palette.strokeStrong
                        SymbolImage {
                            anchors.centerIn: parent
                            visible: model.rememberCredentials
                            name: "checkmark"
                            size: 11
                            weight: Font.Bold
                            color: Palette.onPrimary
                        }
                    }
                    CaptionText {
                        text: "记住账号"
                        color: Palette.textPrimary
                        font.pixelSize: 13
                    }
                    Item { Layout.fillWidth: true }
                }
                TapHandler {
                    onTapped: model.toggleRemember()
                }
            }

            Rectangle {
                objectName: "loginError"
                Layout.fillWidth: true
                visible: opacity > 0
                opacity: model.hasError ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
                implicitHeight: model.hasError ? errorRow.implicitHeight + 24 : 0
                radius: 14
                color: Palette.withOpacity(Palette.coral, 0.1)

                RowLayout {
                    id: errorRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 8
                    SymbolImage {
                        name: "exclamationmark.circle.fill"
                        size: 13
                        color: Palette.coral
                    }
                    CaptionText {
                        objectName: "loginErrorText"
                        Layout.fillWidth: true
                        text: model.errorMessage
                        wrapMode: Text.Wrap
                        color: Palette.coral
                        font.pixelSize: 12
                    }
                }
            }

            PrimaryActionButton {
                objectName: "loginButton"
                Layout.fillWidth: true
                title: model.isSubmitting ? "正在登录…" : "进入控制台"
                icon: "arrow.right.circle.fill"
                tint: Palette.accent
                loading: model.isSubmitting
                enabled: model.canSubmit
                onClicked: model.submit()
            }
        }
    }

    Component.onCompleted: model.prepareCredentials()
}
