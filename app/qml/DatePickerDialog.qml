import QtQuick
import QtQuick.Controls

// Chooses one day between first and last; closing without "OK" chooses nothing.
Dialog {
    id: dialog
    property date selected: new Date()
    property alias first: calendar.first
    property alias last: calendar.last
    property bool hasSelection: false
    signal chosen(var day) // a date, or undefined when dismissed

    title: "Selectați data"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: 340
    onAboutToShow: { calendar.show(selected); hasSelection = true }

    contentItem: CalendarMonth {
        id: calendar
        isMarked: (d) => dialog.hasSelection && d.toDateString() === dialog.selected.toDateString()
        onPicked: (day) => dialog.selected = day
    }
    footer: DialogButtonBox {
        Button { text: "Anulează"; flat: true; onClicked: dialog.reject() }
        Button { objectName: "dateOk"; text: "OK"; highlighted: true; onClicked: dialog.accept() }
    }
    onAccepted: chosen(selected)
    onRejected: chosen(undefined)
}
