import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// A drop-down of a document form over the entries its state offers for the field.
ColumnLayout {
    id: field
    required property DocumentFormState form
    required property string cheie
    property string label

    objectName: "form_" + cheie
    spacing: 4
    Layout.fillWidth: true

    Label { text: field.label; color: Theme.grey; font.pointSize: 9; Accessible.ignored: true }
    PlainComboBox {
        id: combo
        objectName: "choice_" + field.cheie
        Layout.fillWidth: true
        model: field.form.optiuni[field.cheie] || []
        textRole: "label"
        valueRole: "value"
        // Read again once the entries are in, not only when the value changes.
        currentIndex: count > 0 ? indexOfValue(field.form.valori[field.cheie]) : -1
        onActivated: field.form.setValoare(field.cheie, currentValue)
        Accessible.name: field.label
    }
}
