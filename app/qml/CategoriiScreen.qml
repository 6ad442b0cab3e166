import QtQuick
import QtQuick.Controls
import Scrivela

// The dashboard's "Categorii".
ListPage {
    objectName: "categorii"
    listState: CategoriiScreenState {}
    searchHint: "Caută categorie (tip, obiect, descriere...)"
    emptyText: "Nicio categorie"
    icon: "category"

    form: Component {
        RecordFormDialog {
            objectName: "categorieForm"
            icon: "category"
            heading: nou ? "Categorie nouă" : "Editează categorie"
            contentWidthLimit: 400

            LabeledField { cheie: "tip"; label: "Tip contract *" }
            LabeledField { cheie: "obiect"; label: "Obiect contract" }
            LabeledField { cheie: "descriere"; label: "Descriere"; lines: 2 }
        }
    }
}
