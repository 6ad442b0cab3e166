import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// A type-ahead field of a document form: typing narrows the suggestions in a panel under the
// field (at most 600 × 250); a click, or the arrows and Enter, choose one; Escape closes them.
// Where the field may stay empty, a clear button stands at its end while something is chosen.
ColumnLayout {
    id: field
    required property DocumentFormState form
    required property FormPicker picker
    required property string cheie
    property string label
    property string icon: "search"
    property bool clearable: false
    readonly property string error: form.erori[cheie] || ""

    objectName: "picker_" + cheie
    spacing: 4
    Layout.fillWidth: true

    Label {
        text: field.label
        color: field.error !== "" ? Theme.red : Theme.grey
        font.pointSize: 9
        Accessible.ignored: true
    }
    TextField {
        id: input
        objectName: "pickerInput_" + field.cheie
        Layout.fillWidth: true
        leftPadding: 40
        rightPadding: clear.visible ? 44 : 12
        selectByMouse: true
        placeholderText: "Tastați pentru a căuta..."
        text: field.picker.text
        Accessible.name: field.label
        onTextEdited: {
            field.picker.text = text
            suggestions.currentIndex = 0
            panel.open()
        }
        onActiveFocusChanged: if (activeFocus && text === "") panel.open()
        Keys.onDownPressed: {
            panel.open()
            suggestions.incrementCurrentIndex()
        }
        Keys.onUpPressed: suggestions.decrementCurrentIndex()
        Keys.onEscapePressed: (event) => { event.accepted = panel.visible; panel.close() }
        Keys.onReturnPressed: (event) => field.chooseCurrent(event)
        Keys.onEnterPressed: (event) => field.chooseCurrent(event)
        // The picker decides the text once a record is chosen or cleared.
        Connections {
            target: field.picker
            function onTextChanged() {
                if (input.text !== field.picker.text)
                    input.text = field.picker.text
            }
        }

        Icon {
            name: field.icon
            size: 20
            color: Theme.grey
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
        }
        ToolButton {
            id: clear
            objectName: "pickerClear_" + field.cheie
            visible: field.clearable && field.picker.selectat
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            contentItem: Icon { name: "close"; size: 20; color: Theme.grey }
            ToolTip.visible: hovered
            ToolTip.text: "Golește"
            Accessible.name: "Golește " + field.label
            onClicked: field.picker.goleste()
        }

        Popup {
            id: panel
            objectName: "suggestions_" + field.cheie
            y: input.height + 2
            width: Math.min(600, input.width)
            height: Math.min(250, suggestions.contentHeight + topPadding + bottomPadding)
            padding: 4
            closePolicy: Popup.CloseOnPressOutsideParent
            ListView {
                id: suggestions
                objectName: "suggestionList_" + field.cheie
                anchors.fill: parent
                clip: true
                model: field.picker.sugestii
                currentIndex: 0
                highlightMoveDuration: 0
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    required property int index
                    required property string titlu
                    required property string detaliu
                    required property bool areDetaliu
                    width: ListView.view.width
                    highlighted: ListView.isCurrentItem
                    text: titlu
                    Accessible.name: titlu
                    topPadding: 6
                    bottomPadding: 6
                    contentItem: ColumnLayout {
                        spacing: 0
                        Label { text: titlu; font.bold: true; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label {
                            visible: areDetaliu
                            text: detaliu
                            font.pixelSize: 12
                            color: Theme.grey
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                    onClicked: field.choose(index)
                }
            }
        }
    }
    Label {
        objectName: "error_" + field.cheie
        visible: field.error !== ""
        text: field.error
        color: Theme.red
        font.pointSize: 9
        Layout.leftMargin: 12
    }

    function chooseCurrent(event) {
        // Visible, not yet "opened": a quick Enter comes while the panel still slides in.
        event.accepted = panel.visible && suggestions.count > 0
        if (event.accepted)
            field.choose(Math.max(0, suggestions.currentIndex))
    }
    function choose(row) {
        field.picker.alege(row)
        panel.close()
    }
}
