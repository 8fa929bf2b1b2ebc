import Vantrel
import QtQuick

// The sign-in screen as a first launch shows it: nothing remembered, the account input focused.
Item {
    width: 390
    height: 844
    LoginView { anchors.fill: parent }
}
