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
    // The focus ring's two bands (FocusRing): indigo 900 and white are 13:1 apart, so that one of
    // them stands out on every surface, light or indigo.
    readonly property color focusOuter: "#1A237E"
    readonly property color focusInner: "white"

    // The colour a state names for a status chip.
    function statusColor(name) {
        return ({ "orange": orange, "green": green, "red": red, "grey": grey, "amber": amber, "blue": blue })[name] || grey
    }

    // The colours of the Material palette that states name (categories, extensions, actions).
    readonly property var palette: ({
        "indigo": indigo, "green": "#43A047", "green700": "#388E3C", "orange": "#FB8C00", "red": "#E53935",
        "brown": "#6D4C41", "teal": "#00897B", "purple": "#8E24AA", "blueGrey": "#546E7A",
        "deepOrange": "#F4511E", "cyan": "#00ACC1", "amber": "#FFB300", "pink": "#D81B60", "blue": "#1E88E5",
        "blue700": "#1976D2", "deepPurple": "#5E35B1", "lime": "#9E9D24", "lightBlue": "#039BE5",
        "redAccent": "#FF5252", "grey": grey
    })
    function named(name, fallback) {
        return palette[name] || (fallback !== undefined ? fallback : grey)
    }
    // A light ground for a colour, as a status badge or a tinted box has.
    function tint(name) {
        return ({ "green": "#E8F5E9", "orange": "#FFF3E0", "amber": "#FFF8E1", "grey": veryLightGrey,
                  "blue": "#E3F2FD", "indigo": indigo50 })[name] || veryLightGrey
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
        "filePlus": "\uF39C", "checked": "\uF132", "unchecked": "\uF131", "refresh": "\uF450",
        "download": "\uF1DA", "libraryAdd": "\uF334", "checkCircle": "\uF5E0", "plusCircle": "\uF417",
        "verified": "\uF565", "dataUsage": "\uF12B", "folderOpen": "\uF256", "documentEdit": "\uF3ED",
        "editDocument": "\uF3ED", "tune": "\uF62E", "more": "\uF1D9", "warning": "\uF026",
        "error": "\uF028", "store": "\uF4DC", "openInNew": "\uF3CC", "adminPanel": "\uF483",
        "folderOff": "\uF258", "info": "\uF2FD", "check": "\uF12C", "editNote": "\uF3EB",
        "gavel": "\uF29B", "meetingRoom": "\uF148", "postAdd": "\uF39C", "assignmentInd": "\uF006",
        "badge": "\uF017", "handshake": "\uF00F", "stickyNote": "\uF39A", "summarize": "\uF128",
        "campaign": "\uF0E6", "listAlt": "\uF279", "menuBook": "\uF0BE", "rule": "\uF27B"
    })
}
