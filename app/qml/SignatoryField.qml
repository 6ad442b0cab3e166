import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// One text of a signature block: read-only without a border in view mode, underlined and
// editable in edit mode.
TextField {
    id: field
    required property DocumentPreviewState preview
    required property string cheie
    required property string label
    property bool editing: false
    property bool bold: false
    property string hint
    property int alignment: TextInput.AlignLeft

    objectName: "signatory_" + cheie
    Layout.fillWidth: true
    text: preview.semnatari[cheie] || ""
    readOnly: !editing
    placeholderText: hint
    horizontalAlignment: alignment
    font.pointSize: 12
    font.bold: bold
    topPadding: 2
    bottomPadding: 2
    leftPadding: 0
    rightPadding: 0
    Accessible.name: label
    background: Rectangle {
        y: field.height - height
        width: field.width
        height: field.activeFocus ? 2 : 1
        color: field.activeFocus ? Theme.indigo : Theme.grey
        visible: field.editing
    }
    onTextEdited: preview.setSemnatar(cheie, text)
}
