import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// A date of a document form: a labelled box with the date as dd.MM.yyyy; a tap or Enter
// opens the date picker.
ItemDelegate {
    id: box
    required property DocumentFormState form
    required property string cheie
    property string label

    objectName: "form_" + cheie
    Layout.fillWidth: true
    focusPolicy: Qt.StrongFocus
    text: label
    Accessible.name: label + " " + (form.valori[cheie] || "")
    Accessible.onPressAction: clicked()
    onClicked: form._selecteazaData(cheie)
    Keys.onPressed: (event) => {
        if (KeyMap.matches(event, "accept")) {
            event.accepted = true
            form._selecteazaData(cheie)
        }
    }

    background: Rectangle {
        radius: 4
        color: box.hovered ? Theme.veryLightGrey : "white"
        border.color: box.activeFocus ? Theme.indigo : Theme.lightGrey
        border.width: box.activeFocus ? 2 : 1
    }
    contentItem: RowLayout {
        spacing: 12
        Icon { name: "calendar"; color: Theme.indigo; size: 20; Layout.preferredWidth: 24 }
        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true
            Label { text: box.label; color: Theme.grey; font.pointSize: 9; Layout.fillWidth: true }
            Label { objectName: "dateText_" + box.cheie; text: box.form.valori[box.cheie] || ""; Layout.fillWidth: true }
        }
    }
}
