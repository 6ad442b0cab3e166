import QtQuick
import Scrivela

// The dashboard's "Documentele mele": the subscriber's documents, filtered by period, type and
// text.
FileLibraryPage {
    id: screen
    objectName: "documentele-mele"
    fileState: DocumenteMeleScreenState { id: documente }
    searchHint: "Caută în documente..."
    emptyText: "Niciun document încă"
    emptyDetail: "Folosește un template din Bibliotecă sau încarcă unul nou"
    fabText: "Document nou"
    leadingFilter: Component {
        FilterChip {
            objectName: "chip_perioada"
            readonly property bool chosen: documente.perioada !== "Interval dată"
            selected: chosen
            closable: true
            text: documente.perioada
            leadingIcon: "calendar"
            iconColor: chosen ? Theme.indigo : "#424242"
            // The chip opens the picker whether or not a period is chosen.
            checkable: false
            onClicked: documente._selecteazaInterval()
            onCloseRequested: documente._stergeInterval()
        }
    }
}
