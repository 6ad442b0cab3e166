import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Scrivela

// A question with the caller's two button texts; dismissing it (Escape) counts as no. Enter
// answers yes, except where yes destroys something: that takes the button itself.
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
    focus: true
    property bool answered: false

    function answer(yes) {
        answered = true
        decided(yes)
        close()
    }

    contentItem: Label {
        text: dialog.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        focus: true
        Keys.onPressed: (event) => {
            if (KeyMap.matches(event, "accept")) {
                event.accepted = true
                if (!dialog.destructive)
                    dialog.answer(true)
            }
        }
    }
    footer: DialogButtonBox {
        Button {
            objectName: "confirmNo"
            text: dialog.noText
            Accessible.name: text
            Accessible.onPressAction: clicked()
            flat: true
            onClicked: dialog.answer(false)
        }
        Button {
            objectName: "confirmYes"
            text: dialog.yesText
            Accessible.name: text
            Accessible.onPressAction: clicked()
            highlighted: true
            Material.accent: dialog.destructive ? Theme.red : Theme.indigo
            onClicked: dialog.answer(true)
        }
    }
    onClosed: if (!answered) decided(false)
}
