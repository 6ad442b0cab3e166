import QtQuick
import QtQuick.Controls
import Scrivela

// The form of a list screen's record. Its LabeledFields start from the state's values by
// their keys, and the filled button hands every field's text back to the state, which answers
// whether the dialog closes.
FormDialog {
    id: dialog
    required property ListScreenState listState
    required property int formular
    required property var valori
    required property bool nou
    property int contentWidthLimit: 440

    width: Math.min(Overlay.overlay ? Overlay.overlay.width - 32 : contentWidthLimit, contentWidthLimit + leftPadding + rightPadding)
    height: Math.min(implicitHeight, Overlay.overlay ? Overlay.overlay.height - 32 : implicitHeight)
    submitText: "Salvează"
    submit: () => listState._salveaza(formular, collect())

    function campuri(item, found) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.cheie !== undefined)
                found.push(child)
            else
                campuri(child, found)
        }
        return found
    }
    function collect() {
        const values = {}
        for (const field of campuri(contentItem, []))
            values[field.cheie] = field.text
        return values
    }

    // A form closed without a save is forgotten by the state.
    Connections {
        target: dialog
        function onClosed() {
            if (dialog.listState)
                dialog.listState._inchideFormular(dialog.formular)
        }
    }

    Component.onCompleted: {
        for (const field of campuri(contentItem, []))
            field.text = valori[field.cheie] || ""
    }
}
