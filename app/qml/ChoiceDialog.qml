import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Scrivela

// A list of entries to pick from: a tap, or Enter on the entry Tab or the arrows reached,
// closes the dialog with the entry's position; the only button (and Escape) cancels.
Dialog {
    id: dialog
    property var entries: []
    property string cancelText: "Anulează"
    property int listWidth: 500
    property int listHeight: 400
    signal decided(var position)

    objectName: "choiceDialog"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(Overlay.overlay ? Overlay.overlay.width - 48 : listWidth, listWidth)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    property bool answered: false
    focus: true

    function choose(position) {
        answered = true
        decided(position)
        close()
    }

    contentItem: ListView {
        objectName: "choiceList"
        focus: true
        keyNavigationEnabled: true
        implicitHeight: Math.min(dialog.listHeight, contentHeight)
        clip: true
        model: dialog.entries
        delegate: ItemDelegate {
            id: entry
            required property var modelData
            required property int index
            objectName: "choice_" + index
            width: ListView.view.width
            Accessible.name: modelData.title
            Accessible.onPressAction: clicked()
            Accessible.description: modelData.detail
            contentItem: RowLayout {
                spacing: 12
                Rectangle {
                    implicitWidth: 32
                    implicitHeight: 32
                    radius: 16
                    color: Theme.indigo50
                    Label { anchors.centerIn: parent; text: entry.modelData.badge; textFormat: Text.PlainText; color: Theme.indigo; font.bold: true }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label { Layout.fillWidth: true; text: entry.modelData.title; textFormat: Text.PlainText; font.bold: true; wrapMode: Text.Wrap }
                    Label { Layout.fillWidth: true; text: entry.modelData.detail; textFormat: Text.PlainText; color: Theme.grey; wrapMode: Text.Wrap }
                }
            }
            focus: ListView.isCurrentItem
            highlighted: ListView.isCurrentItem && ListView.view.activeFocus
            Keys.onPressed: (event) => {
                if (KeyMap.matches(event, "accept")) {
                    event.accepted = true
                    dialog.choose(index)
                }
            }
            onClicked: dialog.choose(index)
        }
    }
    footer: DialogButtonBox {
        Button {
            objectName: "choiceCancel"
            text: dialog.cancelText
            flat: true
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: dialog.close()
        }
    }
    onClosed: if (!answered) decided(undefined)
}
