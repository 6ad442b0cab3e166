import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// The dashboard's "Servicii".
ListPage {
    objectName: "servicii"
    listState: ServiciiScreenState {}
    emptyText: "Niciun serviciu"
    icon: "wrench"

    form: Component {
        RecordFormDialog {
            objectName: "serviciuForm"
            icon: "wrench"
            heading: nou ? "Serviciu nou" : "Editează serviciu"
            contentWidthLimit: 400

            LabeledField { cheie: "denumire"; label: "Denumire *" }
            LabeledField { cheie: "descriere"; label: "Descriere"; lines: 2 }
            RowLayout {
                spacing: 12
                LabeledField { cheie: "unitate_masura"; label: "UM (oră, lună, buc)" }
                LabeledField { cheie: "pret_unitar"; label: "Preț unitar"; numeric: true }
            }
        }
    }
}
