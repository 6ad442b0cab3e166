import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Scrivela

// Shows the dialogs that states ask for through the shell and hands the answers back.
Item {
    id: host

    Component { id: confirmComponent; ConfirmDialog {} }
    Component { id: dateComponent; DatePickerDialog {} }
    Component { id: rangeComponent; DateRangePickerDialog {} }
    Component { id: openComponent; FileDialog { fileMode: FileDialog.OpenFile } }
    Component { id: saveComponent; FileDialog { fileMode: FileDialog.SaveFile } }
    Component { id: folderComponent; FolderDialog {} }
    Component { id: draftComponent; DraftDialog {} }
    Component { id: choiceComponent; ChoiceDialog {} }
    Component { id: actionComponent; ActionDialog {} }
    Component { id: sessionComponent; EditSessionDialog {} }

    function open(request, kind, p) {
        let dialog
        // Destroyed once closed, so that the focus goes back to what opened it.
        let answer = function (value) {
            Shell.answer(request, value)
            if (dialog.visible && dialog.closed !== undefined) {
                dialog.closed.connect(dialog.destroy)
                dialog.close()
            } else {
                dialog.destroy()
            }
        }
        if (kind === "confirm") {
            dialog = confirmComponent.createObject(host, { title: p.title, text: p.text, noText: p.noText, yesText: p.yesText, destructive: p.destructive })
            dialog.decided.connect(answer)
        } else if (kind === "date") {
            dialog = dateComponent.createObject(host, { selected: p.initial, first: p.first, last: p.last })
            dialog.chosen.connect(answer)
        } else if (kind === "dateRange") {
            dialog = rangeComponent.createObject(host, { start: p.start, end: p.end, first: p.first, last: p.last })
            dialog.chosen.connect(answer)
        } else if (kind === "choice") {
            dialog = choiceComponent.createObject(host, { title: p.title, entries: p.entries, cancelText: p.cancelText, listWidth: p.width, listHeight: p.height })
            dialog.decided.connect(answer)
        } else if (kind === "actions") {
            dialog = actionComponent.createObject(host, { title: p.title, icon: p.icon, iconColor: p.iconColor, text: p.text, textWidth: p.width, actions: p.actions })
            dialog.decided.connect(answer)
        } else if (kind === "editSession") {
            dialog = sessionComponent.createObject(host, { session: p.session })
            dialog.finished.connect(() => answer(undefined))
        } else if (kind === "draft") {
            // The dialog destroys itself once closed.
            dialog = draftComponent.createObject(host, { request: request, draft: p })
            dialog.decided.connect((values) => Shell.answer(request, values))
        } else if (kind === "folder") {
            dialog = folderComponent.createObject(host, { title: p.title })
            dialog.accepted.connect(() => answer(dialog.selectedFolder))
            dialog.rejected.connect(() => answer(undefined))
        } else {
            const save = kind === "saveFile"
            dialog = (save ? saveComponent : openComponent).createObject(host, { title: p.title })
            if (save)
                dialog.selectedFile = p.suggestedName
            else
                dialog.nameFilters = p.nameFilters
            dialog.accepted.connect(() => answer(dialog.selectedFile))
            dialog.rejected.connect(() => answer(undefined))
        }
        dialog.open()
    }

    Connections {
        target: Shell
        function onDialogRequested(request, kind, parameters) { host.open(request, kind, parameters) }
    }
}
