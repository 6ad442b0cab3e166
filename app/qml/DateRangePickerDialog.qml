import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Chooses a period: the first tap sets its start, the second its end (taps before the start
// begin a new period). Closing without "OK" chooses nothing.
Dialog {
    id: dialog
    property var start
    property var end
    property alias first: calendar.first
    property alias last: calendar.last
    signal chosen(var range) // [start, end], or undefined when dismissed

    function sameDay(a, b) { return a !== undefined && b !== undefined && a.toDateString() === b.toDateString() }

    title: "Selectați perioada"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: 340
    onAboutToShow: calendar.show(start !== undefined ? start : new Date())

    contentItem: ColumnLayout {
        Label {
            objectName: "rangeText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: (dialog.start !== undefined ? dialog.start.toLocaleDateString(Qt.locale("ro_RO"), "dd.MM.yyyy") : "—")
                  + "  –  " + (dialog.end !== undefined ? dialog.end.toLocaleDateString(Qt.locale("ro_RO"), "dd.MM.yyyy") : "—")
        }
        CalendarMonth {
            id: calendar
            Layout.fillWidth: true
            isMarked: (d) => dialog.sameDay(d, dialog.start) || dialog.sameDay(d, dialog.end)
            isInRange: (d) => dialog.start !== undefined && dialog.end !== undefined && d >= dialog.start && d <= dialog.end
            onPicked: (day) => {
                if (dialog.start === undefined || dialog.end !== undefined || day < dialog.start) {
                    dialog.start = day
                    dialog.end = undefined
                } else {
                    dialog.end = day
                }
            }
        }
    }
    footer: DialogButtonBox {
        Button { text: "Anulează"; flat: true; onClicked: dialog.reject() }
        Button {
            objectName: "rangeOk"
            text: "OK"
            highlighted: true
            enabled: dialog.start !== undefined && dialog.end !== undefined
            onClicked: dialog.accept()
        }
    }
    onAccepted: chosen([start, end])
    onRejected: chosen(undefined)
}
