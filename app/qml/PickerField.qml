import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// A type-ahead field of a document form: typing narrows the suggestions in a panel under the
// field (at most 600 × 250); a click, or the arrows and Enter, choose one; Escape closes them.
// Where the field may stay empty, a clear button stands at its end while something is chosen.
FormField {
    id: field
    required property DocumentFormState form
    required property FormPicker picker
    required property string cheie
    property bool clearable: false

    objectName: "picker_" + cheie
    icon: "search"
    hint: "Tastați pentru a căuta..."
    // The picker decides the text once a record is chosen or cleared.
    text: picker.text
    error: form.erori[cheie] || ""
    keepsEscape: panel.visible
    line.objectName: "pickerInput_" + cheie
    line.rightPadding: clear.visible ? 44 : 12
    errorLine.objectName: "error_" + cheie

    onEdited: (value) => {
        picker.text = value
        suggestions.currentIndex = 0
        panel.open()
    }
    onKeyPressed: (event) => {
        switch (event.key) {
        case Qt.Key_Down:
            panel.open()
            suggestions.incrementCurrentIndex()
            event.accepted = true
            break
        case Qt.Key_Up:
            suggestions.decrementCurrentIndex()
            event.accepted = true
            break
        case Qt.Key_Escape:
            event.accepted = panel.visible
            panel.close()
            break
        case Qt.Key_Return:
        case Qt.Key_Enter:
            // Visible, not yet "opened": a quick Enter comes while the panel still slides in.
            event.accepted = panel.visible && suggestions.count > 0
            if (event.accepted)
                field.choose(Math.max(0, suggestions.currentIndex))
            break
        }
    }
    Connections {
        target: field.line
        function onActiveFocusChanged() {
            if (field.line.activeFocus && field.text === "")
                panel.open()
        }
    }

    function choose(row) {
        field.picker.alege(row)
        panel.close()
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
        Accessible.onPressAction: clicked()
        onClicked: field.picker.goleste()
    }

    Popup {
        id: panel
        objectName: "suggestions_" + field.cheie
        y: field.line.height + 2
        width: Math.min(600, field.line.width)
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
                Accessible.onPressAction: clicked()
                topPadding: 6
                bottomPadding: 6
                contentItem: ColumnLayout {
                    spacing: 0
                    Label { text: titlu; textFormat: Text.PlainText; font.bold: true; elide: Text.ElideRight; Layout.fillWidth: true }
                    Label {
                        visible: areDetaliu
                        text: detaliu
                        textFormat: Text.PlainText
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
