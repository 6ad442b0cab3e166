pragma Singleton
import QtQuick

// The colours, sizes and icons that every screen shares.
QtObject {
    readonly property color indigo: "#3F51B5"
    readonly property color indigo50: "#E8EAF6"
    readonly property color green: "#2E7D32"
    readonly property color red: "#C62828"
    readonly property color orange: "#EF6C00"
    readonly property color grey: "#757575"
    readonly property color lightGrey: "#E0E0E0"
    readonly property color veryLightGrey: "#F5F5F5"
    readonly property color snackDefault: "#323232"
    readonly property color amber: "#FFB300"
    readonly property color blue: "#1E88E5"
    readonly property color lightBlue: "#B3E5FC"

    // The colour a state names for a status chip.
    function statusColor(name) {
        return ({ "orange": orange, "green": green, "red": red, "grey": grey, "amber": amber, "blue": blue })[name] || grey
    }

    readonly property FontLoader iconFont: FontLoader { source: "qrc:/assets/fonts/MaterialDesignIcons.ttf" }

    // Material Design Icons code points, by the names the screens use.
    readonly property var icons: ({
        "document": "\uF219", "checklist": "\uF139", "checklistRtl": "\uF5C7", "envelope": "\uF1F0",
        "people": "\uF00F", "category": "\uF495", "wrench": "\uF5B7", "modules": "\uF573",
        "drafts": "\uF5EF", "library": "\uF332", "specialFolder": "\uF24C", "folder": "\uF256",
        "pen": "\uF3EA", "lockReset": "\uF340", "lock": "\uF341", "email": "\uF1F0", "key": "\uF30B",
        "logout": "\uF343", "menu": "\uF1D9", "delete": "\uF1C0", "upload": "\uF552",
        "exchange": "\uF4E1", "stamp": "\uF124", "close": "\uF156", "calendar": "\uF0ED",
        "plus": "\uF415", "search": "\uF349", "left": "\uF141", "right": "\uF142",
        "building": "\uF1D7", "edit": "\uF3EB", "dragHandle": "\uF1DC",
        "arrowLeft": "\uF04D", "copy": "\uF18F", "save": "\uF193", "eye": "\uF208",
        "pdf": "\uF226", "word": "\uF22D", "paperclip": "\uF3E2", "file": "\uF214", "article": "\uF39E",
        "filePlus": "\uF39C", "checked": "\uF132", "unchecked": "\uF131", "refresh": "\uF450"
    })
}
