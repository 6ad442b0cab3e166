import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Scrivela

// The synchronisation dialog of a file edited in a word processor: what to do, the copy's path
// where the session shows it, the saved banner, and reopen, upload and close. Tapping outside
// does not close it; Escape asks to close, as "Închide" does. Enter uploads, or presses the
// focused button, but never "Închide": the copy it may delete is not worth a key pressed by habit.
Dialog {
    id: dialog
    required property EditSession session
    signal finished()

    objectName: "editSessionDialog"
    title: "Editare în Word"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(Overlay.overlay ? Overlay.overlay.width - 32 : 500, 500 + leftPadding + rightPadding)
    closePolicy: Popup.NoAutoClose
    focus: true

    Connections {
        target: dialog.session
        function onTerminataChanged() { dialog.close() }
        function onForwardRequested() {
            dialog.open()
            dialog.forceActiveFocus()
        }
    }
    Shortcut {
        sequences: KeyMap.sequences("back")
        enabled: dialog.visible
        onActivated: dialog.session._inchide()
    }

    header: RowLayout {
        spacing: 12
        Item { implicitWidth: 12 }
        Icon { name: "documentEdit"; color: Theme.indigo; Layout.topMargin: 20 }
        Label {
            text: dialog.title
            font.pointSize: 16
            font.bold: true
            Layout.fillWidth: true
            Layout.topMargin: 20
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        // Holds the focus while no button has it, for Enter.
        focus: true
        Keys.onPressed: (event) => {
            if (KeyMap.matches(event, "accept")) {
                event.accepted = true
                if (saveButton.enabled)
                    saveButton.clicked()
            }
        }
        Label {
            objectName: "sessionHeader"
            text: dialog.session.antet
            textFormat: Text.PlainText
            font.bold: true
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: steps.implicitHeight + 24
            radius: 8
            color: Theme.tint("blue")
            ColumnLayout {
                id: steps
                anchors.fill: parent
                anchors.margins: 12
                spacing: 4
                Label { text: "Instrucțiuni:"; font.bold: true }
                Repeater {
                    model: dialog.session.instructiuni
                    delegate: Label {
                        required property string modelData
                        text: modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }
        }
        RowLayout {
            visible: dialog.session.cale !== ""
            spacing: 8
            Layout.fillWidth: true
            Icon { name: "folder"; size: 16; color: Theme.grey }
            Label {
                objectName: "sessionPath"
                text: dialog.session.cale
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pointSize: 8
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
        }
        Rectangle {
            objectName: "savedBanner"
            visible: dialog.session.salvat
            Layout.fillWidth: true
            implicitHeight: saved.implicitHeight + 24
            radius: 8
            color: Theme.tint("green")
            RowLayout {
                id: saved
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8
                Icon { name: "checkCircle"; size: 20; color: Theme.green }
                Label {
                    text: dialog.session.salvatText
                    textFormat: Text.PlainText
                    color: Theme.green
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
    }

    footer: DialogButtonBox {
        Keys.onPressed: (event) => {
            if (!KeyMap.matches(event, "accept"))
                return
            event.accepted = true
            for (const button of [reopenButton, saveButton])
                if (button.activeFocus && button.enabled)
                    button.clicked()
        }
        Button {
            id: reopenButton
            objectName: "sessionReopen"
            text: dialog.session.redeschideText
            flat: true
            font.capitalization: Font.MixedCase
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: dialog.session._redeschide()
        }
        Button {
            id: saveButton
            objectName: "sessionSave"
            text: "Salvează în aplicație"
            highlighted: true
            enabled: !dialog.session.seIncarca
            font.capitalization: Font.MixedCase
            Material.accent: Theme.indigo
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: dialog.session._salveaza()
        }
        Button {
            objectName: "sessionClose"
            text: "Închide"
            flat: true
            font.capitalization: Font.MixedCase
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: dialog.session._inchide()
        }
    }

    onClosed: finished()
}
