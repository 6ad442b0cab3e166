import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// A form field with its label always shown above it. `cheie` names the value it edits in the
// state's form values; `lines` above 1 makes it a text area of that many lines, 0 one that
// fills the height it is given.
ColumnLayout {
    id: field
    required property string cheie
    property string label
    property int lines: 1
    property bool numeric: false
    property string text
    readonly property Item input: lines === 1 ? line : area

    objectName: "field_" + cheie
    spacing: 4
    Layout.fillWidth: true
    Layout.fillHeight: lines === 0

    FontMetrics { id: metrics; font: area.font }

    Label {
        text: field.label
        color: Theme.grey
        font.pointSize: 9
    }
    TextField {
        id: line
        visible: field.lines === 1
        Layout.fillWidth: true
        selectByMouse: true
        text: field.text
        inputMethodHints: field.numeric ? Qt.ImhFormattedNumbersOnly : Qt.ImhNone
        onTextChanged: field.text = text
    }
    ScrollView {
        visible: field.lines !== 1
        // The width comes from the form's layout, never from the text, which wraps to it.
        implicitWidth: 120
        contentWidth: availableWidth
        Layout.fillWidth: true
        Layout.fillHeight: field.lines === 0
        Layout.preferredHeight: field.lines > 1 ? metrics.lineSpacing * field.lines + area.topPadding + area.bottomPadding : -1
        TextArea {
            id: area
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            verticalAlignment: TextEdit.AlignTop
            leftPadding: 12
            rightPadding: 12
            topPadding: 10
            bottomPadding: 10
            text: field.text
            onTextChanged: field.text = text
            background: Rectangle {
                border.color: area.activeFocus ? Theme.indigo : Theme.lightGrey
                border.width: area.activeFocus ? 2 : 1
                radius: 4
            }
        }
    }
}
