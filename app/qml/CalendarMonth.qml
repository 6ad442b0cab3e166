import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One month of a calendar in Romanian, with buttons to the previous and next month. Days
// outside [first, last] cannot be chosen. `isMarked(date)` and `isInRange(date)` colour days.
ColumnLayout {
    id: calendar
    property date first: new Date(1900, 0, 1)
    property date last: new Date(2100, 11, 31)
    property int month: new Date().getMonth()
    property int year: new Date().getFullYear()
    property var isMarked: function (d) { return false }
    property var isInRange: function (d) { return false }
    signal picked(date day)

    readonly property var roLocale: Qt.locale("ro_RO")

    function show(d) { month = d.getMonth(); year = d.getFullYear() }
    function allowed(d) {
        const day = new Date(d.getFullYear(), d.getMonth(), d.getDate())
        return day >= new Date(first.getFullYear(), first.getMonth(), first.getDate())
            && day <= new Date(last.getFullYear(), last.getMonth(), last.getDate())
    }
    function step(delta) {
        const m = month + delta
        year += Math.floor(m / 12)
        month = ((m % 12) + 12) % 12
    }

    RowLayout {
        Layout.fillWidth: true
        ToolButton {
            objectName: "previousMonth"
            contentItem: Icon { name: "left" }
            ToolTip.visible: hovered
            ToolTip.text: "Luna anterioară"
            Accessible.name: "Luna anterioară"
            Accessible.onPressAction: clicked()
            onClicked: calendar.step(-1)
        }
        Label {
            objectName: "monthTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            font.bold: true
            text: {
                const name = calendar.roLocale.standaloneMonthName(calendar.month, Locale.LongFormat)
                return name.charAt(0).toUpperCase() + name.slice(1) + " " + calendar.year
            }
        }
        ToolButton {
            objectName: "nextMonth"
            contentItem: Icon { name: "right" }
            ToolTip.visible: hovered
            ToolTip.text: "Luna următoare"
            Accessible.name: "Luna următoare"
            Accessible.onPressAction: clicked()
            onClicked: calendar.step(1)
        }
    }
    DayOfWeekRow {
        locale: calendar.roLocale
        Layout.fillWidth: true
    }
    MonthGrid {
        id: grid
        objectName: "monthGrid"
        Layout.fillWidth: true
        month: calendar.month
        year: calendar.year
        locale: calendar.roLocale
        delegate: Label {
            required property var model
            readonly property bool enabledDay: model.month === calendar.month && calendar.allowed(model.date)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            opacity: enabledDay ? 1 : 0.3
            text: model.day
            color: calendar.isMarked(model.date) ? "white" : (model.today ? Theme.indigo : palette.text)
            background: Rectangle {
                radius: height / 2
                color: calendar.isMarked(parent.model.date) ? Theme.indigo
                     : calendar.isInRange(parent.model.date) ? Theme.indigo50 : "transparent"
            }
        }
        onClicked: (day) => { if (calendar.allowed(day) && day.getMonth() === calendar.month) calendar.picked(day) }
    }
}
