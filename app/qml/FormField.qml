import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// The text field of every form: its label always above it (a placeholder would vanish with
// the first letter, and a filled password field could no longer be told from its neighbours),
// the field, and its error in red under it. With `lines` above 1 it is a text area of that many
// lines; with `lines` 0 a text area that takes the height its layout gives it. `text` is what
// it shows; `edited(text)` reports each change the user makes. Items declared inside a field
// sit in its text line (a clear button, a suggestion panel), and `keyPressed` offers the line's
// keys before it takes them: accept the event to keep it.
ColumnLayout {
    id: field
    property string label
    property string hint
    property string icon
    property bool hidden: false
    property int lines: 1
    property string error
    // The field handles Escape itself for now (a list it shows closes), before the page's key.
    property bool keepsEscape: false
    property alias text: line.text
    readonly property Item input: lines === 1 ? line : area
    // The parts, for forms that name them (tests find them by their object names).
    readonly property alias line: line
    readonly property alias area: area
    readonly property alias scroll: scroll
    readonly property alias errorLine: errorLine
    default property alias inside: line.data
    signal edited(string text)
    signal accepted()
    signal keyPressed(var event)

    spacing: 4
    Layout.fillWidth: true
    Layout.fillHeight: lines === 0

    Label {
        text: field.label
        color: field.error !== "" ? Theme.red : Theme.grey
        font.pointSize: 9
        // The field itself carries the label as its name.
        Accessible.ignored: true
    }
    TextField {
        id: line
        visible: field.lines === 1
        Layout.fillWidth: true
        leftPadding: field.icon ? 40 : 12
        selectByMouse: true
        placeholderText: field.hint
        echoMode: field.hidden ? TextInput.Password : TextInput.Normal
        onTextEdited: field.edited(text)
        onAccepted: field.accepted()
        Keys.onPressed: (event) => {
            event.accepted = false
            field.keyPressed(event)
        }
        // Escape reaches the field before any shortcut while the field has a use for it.
        Keys.onShortcutOverride: (event) => event.accepted = field.keepsEscape && event.key === Qt.Key_Escape
        Accessible.name: field.label

        Icon {
            visible: field.icon !== ""
            name: field.icon
            size: 20
            color: Theme.grey
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    ScrollView {
        id: scroll
        visible: field.lines !== 1
        Layout.fillWidth: true
        Layout.fillHeight: field.lines === 0
        // The width comes from the form, never from the text, which wraps to it.
        implicitWidth: 120
        contentWidth: availableWidth
        Layout.preferredHeight: field.lines === 0 ? -1 : metrics.lineSpacing * field.lines + area.topPadding + area.bottomPadding
        TextArea {
            id: area
            wrapMode: TextEdit.Wrap
            selectByMouse: true
            verticalAlignment: TextEdit.AlignTop
            placeholderText: field.hint
            leftPadding: 12
            rightPadding: 12
            topPadding: 10
            bottomPadding: 10
            // Follows `text` without writing it back, so a binding on `text` survives typing.
            text: field.text
            onTextChanged: if (activeFocus && text !== field.text) field.edited(text)
            // Tab moves to the next field rather than into the text.
            KeyNavigation.priority: KeyNavigation.BeforeItem
            Keys.onTabPressed: (event) => { nextItemInFocusChain().forceActiveFocus(Qt.TabFocusReason); event.accepted = true }
            Keys.onBacktabPressed: (event) => { nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason); event.accepted = true }
            Accessible.name: field.label
            background: Rectangle {
                border.color: area.activeFocus ? Theme.indigo : Theme.lightGrey
                border.width: area.activeFocus ? 2 : 1
                radius: 4
            }
            FontMetrics { id: metrics; font: area.font }
        }
    }
    Label {
        id: errorLine
        visible: field.error !== ""
        text: field.error
        color: Theme.red
        font.pointSize: 9
        Layout.leftMargin: 12
    }
}
