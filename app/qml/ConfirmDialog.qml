import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A question with the caller's two button texts; dismissing it counts as no.
Dialog {
    id: dialog
    property string text
    property string noText: "Nu"
    property string yesText: "Da"
    property bool destructive: false
    signal decided(bool yes)

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(Overlay.overlay ? Overlay.overlay.width - 48 : 400, 440)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    property bool answered: false

    contentItem: Label {
        text: dialog.text
        wrapMode: Text.Wrap
    }
    footer: DialogButtonBox {
        Button {
            objectName: "confirmNo"
            text: dialog.noText
            flat: true
            onClicked: { dialog.answered = true; dialog.decided(false); dialog.close() }
        }
        Button {
            objectName: "confirmYes"
            text: dialog.yesText
            highlighted: true
            Material.accent: dialog.destructive ? Theme.red : Theme.indigo
            onClicked: { dialog.answered = true; dialog.decided(true); dialog.close() }
        }
    }
    onClosed: if (!answered) decided(false)
}
