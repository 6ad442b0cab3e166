import QtQuick
import QtQuick.Layouts
import Scrivela

// A text field of a document form: the form field bound to one value of the form's state.
FormField {
    id: field
    required property DocumentFormState form
    required property string cheie
    property bool numeric: false

    objectName: "form_" + cheie
    text: form.valori[cheie] || ""
    error: form.erori[cheie] || ""
    line.inputMethodHints: numeric ? Qt.ImhFormattedNumbersOnly : Qt.ImhNone
    errorLine.objectName: "error_" + cheie
    onEdited: (value) => form.setValoare(cheie, value)
}
