import QtQuick
import QtQuick.Controls

// The snack-bar area at the foot of the page. It stays above dialogs, so that a message about a
// dialog's input shows while the dialog is open.
Popup {
    id: host
    objectName: "snackBar"
    property string text
    property int kind: 3

    function show(message, messageKind, durationMs) {
        text = message
        kind = messageKind
        timer.interval = durationMs
        timer.restart()
        open()
    }

    parent: Overlay.overlay
    z: 1000
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    x: (parent.width - width) / 2
    y: parent.height - height - 24
    width: Math.min(parent.width - 32, 640)
    padding: 14
    background: Rectangle {
        radius: 4
        color: [Theme.green, Theme.red, Theme.orange, Theme.snackDefault][host.kind]
    }
    contentItem: Label {
        text: host.text
        textFormat: Text.PlainText
        color: "white"
        wrapMode: Text.Wrap
    }

    Timer {
        id: timer
        onTriggered: host.close()
    }
}
