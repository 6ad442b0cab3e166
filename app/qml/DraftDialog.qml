import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Dialogs
import Scrivela

// A dialog that keeps its own values while it is open: text fields, text areas, date rows,
// choices and notes, as a state's draft describes them. Its filled button asks the state to
// check the values; the errors it answers show under their fields and keep the dialog open.
// Without a cancel text it is an information dialog with one button.
Dialog {
    id: dialog
    required property int request
    required property var draft
    property bool answered: false
    property var values: ({})
    property var errors: ({})
    signal decided(var values) // undefined when cancelled or dismissed

    objectName: "draftDialog"
    title: draft.title
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(Overlay.overlay ? Overlay.overlay.width - 32 : draft.width, draft.width + leftPadding + rightPadding)
    contentHeight: draft.height > 0 ? draft.height : contentItem.implicitHeight
    height: Math.min(implicitHeight, Overlay.overlay ? Overlay.overlay.height - 32 : implicitHeight)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    focus: true

    header: RowLayout {
        spacing: 12
        Item { implicitWidth: 12 }
        Icon {
            visible: dialog.draft.icon !== ""
            name: dialog.draft.icon
            color: Theme.named(dialog.draft.iconColor, Theme.indigo)
            Layout.topMargin: 20
        }
        Label {
            objectName: "draftTitle"
            text: dialog.title
            textFormat: Text.PlainText
            font.pointSize: 16
            font.bold: true
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.topMargin: 20
            Layout.rightMargin: 24
        }
    }

    Component.onCompleted: {
        const initial = {}
        for (const field of draft.fields)
            if (field.kind !== "note" && field.key !== "")
                initial[field.key] = field.value
        values = initial
    }

    function setValue(key, value) {
        const changed = Object.assign({}, values)
        changed[key] = value
        values = changed
    }
    function submit() {
        const found = Shell.checkDraft(request, values)
        errors = found
        if (Object.keys(found).length > 0)
            return
        answered = true
        decided(values)
        close()
    }
    function isoToDate(iso) {
        if (!iso)
            return new Date()
        const parts = iso.split("-")
        return new Date(Number(parts[0]), Number(parts[1]) - 1, Number(parts[2]))
    }
    function dateToIso(day) {
        const two = (n) => (n < 10 ? "0" : "") + n
        return day.getFullYear() + "-" + two(day.getMonth() + 1) + "-" + two(day.getDate())
    }
    // A date as the field shows it; "-" when there is none.
    function shown(iso, separator) {
        if (!iso)
            return "-"
        const parts = iso.split("-")
        const sep = separator || "/"
        return parts.length === 3 ? parts[2] + sep + parts[1] + sep + parts[0] : iso
    }
    function fileName(url) {
        const text = decodeURIComponent(String(url))
        return text.substring(text.lastIndexOf("/") + 1)
    }

    // Two columns: a half field takes one, any other field the whole row.
    contentItem: GridLayout {
        columns: 2
        columnSpacing: 12
        rowSpacing: 12
        // Enter anywhere but in a text area submits, as the filled button does.
        Keys.onPressed: (event) => {
            if (KeyMap.matches(event, "accept")) {
                event.accepted = true
                dialog.submit()
            }
        }
        Repeater {
            model: dialog.draft.fields
            delegate: ColumnLayout {
                id: row
                required property var modelData
                readonly property string error: dialog.errors[modelData.key] || ""
                readonly property bool fills: modelData.kind === "multiline" && modelData.lines === 0
                readonly property bool textual: modelData.kind === "text" || modelData.kind === "multiline"
                                                || modelData.kind === "password"
                Layout.columnSpan: modelData.half ? 1 : 2
                Layout.fillWidth: true
                Layout.fillHeight: fills
                Layout.preferredWidth: modelData.half ? 1 : 2
                spacing: 4

                FormField {
                    visible: row.textual
                    label: row.modelData.label
                    hint: row.modelData.hint || ""
                    lines: row.modelData.kind === "multiline" ? row.modelData.lines : 1
                    hidden: row.modelData.kind === "password"
                    text: row.textual ? dialog.values[row.modelData.key] ?? "" : ""
                    error: row.error
                    line.objectName: "draft_" + row.modelData.key
                    line.focus: (row.modelData.kind === "text" || row.modelData.kind === "password")
                                && row.modelData === dialog.draft.fields[0]
                    area.objectName: "draftArea_" + row.modelData.key
                    scroll.objectName: "draftScroll_" + row.modelData.key
                    errorLine.objectName: "draftError_" + row.modelData.key
                    onEdited: (value) => dialog.setValue(row.modelData.key, value)
                }
                ItemDelegate {
                    objectName: "draftDate_" + row.modelData.key
                    visible: row.modelData.kind === "date"
                    Layout.fillWidth: true
                    text: row.modelData.label
                    Accessible.name: row.modelData.label + " " + dialog.shown(dialog.values[row.modelData.key], row.modelData.dateSeparator)
                    Accessible.onPressAction: clicked()
                    contentItem: RowLayout {
                        spacing: 12
                        Icon { name: "calendar"; color: Theme.indigo; Accessible.ignored: true }
                        ColumnLayout {
                            spacing: 0
                            Layout.fillWidth: true
                            Label { text: row.modelData.label; textFormat: Text.PlainText; color: Theme.grey; font.pointSize: 9 }
                            Label {
                                objectName: "draftDateText_" + row.modelData.key
                                text: row.modelData.kind === "date" ? dialog.shown(dialog.values[row.modelData.key], row.modelData.dateSeparator) : ""
                            }
                        }
                    }
                    onClicked: {
                        const picker = datePicker.createObject(dialog.parent, {
                            selected: dialog.isoToDate(dialog.values[row.modelData.key]),
                            first: dialog.isoToDate(row.modelData.first),
                            last: dialog.isoToDate(row.modelData.last) })
                        picker.chosen.connect((day) => {
                            if (day !== undefined)
                                dialog.setValue(row.modelData.key, dialog.dateToIso(day))
                            picker.destroy()
                        })
                        picker.open()
                    }
                }
                Label {
                    visible: row.modelData.kind === "choice"
                    text: row.modelData.label
                    textFormat: Text.PlainText
                    color: Theme.grey
                    font.pointSize: 9
                    Accessible.ignored: true
                }
                PlainComboBox {
                    objectName: "draftChoice_" + row.modelData.key
                    visible: row.modelData.kind === "choice"
                    Layout.fillWidth: true
                    model: row.modelData.options
                    textRole: "label"
                    valueRole: "value"
                    // Follows the dialog's value (as a form's choice does): the rows are made
                    // before the dialog shows and its values arrive.
                    currentIndex: row.modelData.kind === "choice" && count > 0 ? indexOfValue(dialog.values[row.modelData.key]) : -1
                    onActivated: dialog.setValue(row.modelData.key, currentValue)
                    Accessible.name: row.modelData.label
                }
                Label {
                    visible: row.modelData.kind === "note" && !row.modelData.tint
                    Layout.fillWidth: true
                    text: row.modelData.label
                    textFormat: Text.PlainText
                    color: Theme.grey
                    font.pointSize: 12
                    wrapMode: Text.Wrap
                }
                // A note in a tinted box, with its icon.
                Rectangle {
                    visible: row.modelData.kind === "note" && !!row.modelData.tint
                    Layout.fillWidth: true
                    implicitHeight: boxRow.implicitHeight + 24
                    radius: 8
                    color: Theme.tint(row.modelData.tint || "grey")
                    RowLayout {
                        id: boxRow
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 12
                        Icon {
                            visible: !!row.modelData.icon
                            name: row.modelData.icon || ""
                            size: 20
                            color: row.modelData.tint === "amber" ? Theme.orange : Theme.blue
                        }
                        Label {
                            objectName: "draftBox"
                            text: row.modelData.label
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }
                // A file to upload: the button picks it; its name (and size) show once picked.
                Button {
                    id: fileButton
                    readonly property string picked: row.modelData.kind === "file" ? dialog.values[row.modelData.key] || "" : ""
                    objectName: "draftFile_" + row.modelData.key
                    visible: row.modelData.kind === "file"
                    Layout.fillWidth: true
                    flat: true
                    text: picked !== "" ? "Fișier nou: " + dialog.fileName(picked) : row.modelData.label
                    font.capitalization: Font.MixedCase
                    leftPadding: 44
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    // The text holds a file's name.
                    contentItem: Label {
                        text: fileButton.text
                        textFormat: Text.PlainText
                        font: fileButton.font
                        color: fileButton.Material.foreground
                        elide: Text.ElideMiddle
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: Text.AlignHCenter
                    }
                    background: Rectangle {
                        implicitHeight: 40
                        radius: 20
                        color: "transparent"
                        border.color: row.error !== "" ? Theme.red : Theme.lightGrey
                    }
                    Icon {
                        name: "upload"
                        size: 20
                        color: Theme.indigo
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    onClicked: {
                        const picker = filePicker.createObject(dialog.parent, {
                            title: row.modelData.pickTitle, nameFilters: row.modelData.filters })
                        picker.accepted.connect(() => {
                            dialog.setValue(row.modelData.key, String(picker.selectedFile))
                            picker.destroy()
                        })
                        picker.rejected.connect(() => picker.destroy())
                        picker.open()
                    }
                }
                Label {
                    objectName: "draftFileSize_" + row.modelData.key
                    visible: row.modelData.kind === "file" && row.modelData.showSize && fileButton.picked !== ""
                    text: visible ? Shell.fileSizeText(fileButton.picked) : ""
                    color: Theme.grey
                    font.pointSize: 9
                    Layout.leftMargin: 12
                }
                Label {
                    // A text field shows its error itself.
                    objectName: row.textual ? "" : "draftError_" + row.modelData.key
                    visible: !row.textual && row.error !== ""
                    text: row.error
                    textFormat: Text.PlainText
                    color: Theme.red
                    font.pointSize: 9
                    Layout.leftMargin: 12
                }
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "draftCancel"
            visible: dialog.draft.cancelText !== ""
            text: dialog.draft.cancelText
            Accessible.name: text
            Accessible.onPressAction: clicked()
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "draftSubmit"
            text: dialog.draft.submitText
            Accessible.name: text
            Accessible.onPressAction: clicked()
            highlighted: true
            Material.accent: dialog.draft.destructive ? Theme.red : Theme.indigo
            onClicked: dialog.submit()
        }
    }

    Component { id: datePicker; DatePickerDialog {} }
    Component { id: filePicker; FileDialog { fileMode: FileDialog.OpenFile } }

    onClosed: {
        if (!answered)
            decided(undefined)
        destroy()
    }
}
