import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Current, new and confirmed password. `change(current, new, confirmation)` answers whether
// the dialog closes. The forced form (a default password) has a note and no way out.
FormDialog {
    id: dialog
    objectName: "passwordDialog"
    property bool forced: false
    property alias parolaActuala: actuala.text
    property var change: function (actuala, noua, confirmare) { return false }

    icon: "lockReset"
    iconColor: Theme.orange
    heading: forced ? "Schimbați parola" : "Schimbă parola"
    submitText: forced ? "Schimbă parola" : "Salvează"
    cancellable: !forced
    submit: () => change(actuala.text, noua.text, confirmare.text)

    Label {
        visible: dialog.forced
        text: "Aveți parola implicită. Trebuie să o schimbați la prima autentificare."
        color: Theme.orange
        font.pointSize: 10
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    // The forced form arrives with the current password filled in: the new one is typed first.
    FormField {
        id: actuala; objectName: "parolaActuala"; label: "Parola actuală"; icon: "lock"; hidden: true; Layout.fillWidth: true
        line.focus: !dialog.forced
    }
    FormField {
        id: noua; objectName: "parolaNoua"; label: "Parola nouă"; icon: "lockReset"; hidden: true; Layout.fillWidth: true
        line.focus: dialog.forced
    }
    FormField { id: confirmare; objectName: "confirmaParola"; label: "Confirmă parola nouă"; icon: "lockReset"; hidden: true; Layout.fillWidth: true }
}
