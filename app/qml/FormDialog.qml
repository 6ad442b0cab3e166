import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// A modal form with a coloured icon in its title. `submit()` answers whether the dialog may
// close; a refused submit leaves it open with what the user typed. Enter submits, as the filled
// button does; Escape cancels where the dialog may be cancelled.
Dialog {
    id: dialog
    property string icon
    property color iconColor: Theme.indigo
    property string heading
    property string submitText
    property string cancelText: "Anulează"
    property bool cancellable: true
    property var submit: function () { return true }
    default property alias fields: body.data

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(Overlay.overlay ? Overlay.overlay.width - 32 : 440, 440)
    closePolicy: cancellable ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.NoAutoClose
    focus: true

    function trySubmit() {
        if (submit())
            close()
    }

    header: RowLayout {
        spacing: 12
        Item { implicitWidth: 12 }
        Icon { name: dialog.icon; color: dialog.iconColor; Layout.topMargin: 20 }
        Label {
            text: dialog.heading
            textFormat: Text.PlainText
            font.pointSize: 16
            font.bold: true
            Layout.fillWidth: true
            Layout.topMargin: 20
        }
    }
    contentItem: ColumnLayout {
        id: body
        spacing: 12
        // A text field lets Enter through once it has said `accepted`.
        Keys.onPressed: (event) => {
            if (KeyMap.matches(event, "accept")) {
                event.accepted = true
                dialog.trySubmit()
            }
        }
    }
    footer: DialogButtonBox {
        Button {
            objectName: "dialogCancel"
            visible: dialog.cancellable
            text: dialog.cancelText
            Accessible.name: text
            Accessible.onPressAction: clicked()
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "dialogSubmit"
            text: dialog.submitText
            Accessible.name: text
            Accessible.onPressAction: clicked()
            highlighted: true
            onClicked: dialog.trySubmit()
        }
    }
    onClosed: destroy()
}
