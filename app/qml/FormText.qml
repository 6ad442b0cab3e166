import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// A text field of a document form: its label always shown above it, its error under it. With
// `lines` above 1 it is a text area of that many lines.
ColumnLayout {
    id: field
    required property DocumentFormState form
    required property string cheie
    property string label
    property string hint
    property int lines: 1
    property bool numeric: false
    readonly property string error: form.erori[cheie] || ""
    readonly property Item input: lines === 1 ? line : area

    objectName: "form_" + cheie
    spacing: 4
    Layout.fillWidth: true

    Label {
        text: field.label
        color: field.error !== "" ? Theme.red : Theme.grey
        font.pointSize: 9
        Accessible.ignored: true
    }
    TextField {
        id: line
        visible: field.lines === 1
        Layout.fillWidth: true
        selectByMouse: true
        placeholderText: field.hint
        text: field.form.valori[field.cheie] || ""
        inputMethodHints: field.numeric ? Qt.ImhFormattedNumbersOnly : Qt.ImhNone
        onTextEdited: field.form.setValoare(field.cheie, text)
        Accessible.name: field.label
    }
    TextArea {
        id: area
        visible: field.lines > 1
        Layout.fillWidth: true
        Layout.preferredHeight: metrics.lineSpacing * field.lines + topPadding + bottomPadding
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        placeholderText: field.hint
        leftPadding: 12
        rightPadding: 12
        topPadding: 10
        bottomPadding: 10
        text: field.form.valori[field.cheie] || ""
        onTextChanged: if (activeFocus) field.form.setValoare(field.cheie, text)
        // Tab moves to the next field rather than into the text.
        KeyNavigation.priority: KeyNavigation.BeforeItem
        Keys.onTabPressed: (event) => { nextItemInFocusChain().forceActiveFocus(Qt.TabFocusReason); event.accepted = true }
        Accessible.name: field.label
        background: Rectangle {
            border.color: area.activeFocus ? Theme.indigo : Theme.lightGrey
            border.width: area.activeFocus ? 2 : 1
            radius: 4
        }
        FontMetrics { id: metrics; font: area.font }
    }
    Label {
        objectName: "error_" + field.cheie
        visible: field.error !== ""
        text: field.error
        color: Theme.red
        font.pointSize: 9
        Layout.leftMargin: 12
    }
}
