import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// A catalogue of text modules; ModuleScreen, ModulePvScreen and ModuleAdresaScreen give it
// their state, which carries the catalogue's texts.
ListPage {
    id: catalog
    required property ModuleCatalogState catalogState

    listState: catalogState
    emptyText: catalogState.textGol
    deletable: true
    reorderable: true

    form: Component {
        RecordFormDialog {
            objectName: "modulForm"
            icon: "modules"
            heading: nou ? catalog.catalogState.titluNou : catalog.catalogState.titluEditare
            contentWidthLimit: 500

            ColumnLayout {
                Layout.preferredWidth: 500
                Layout.preferredHeight: 400
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 8

                LabeledField { cheie: "titlu"; label: "Titlu modul *" }
                LabeledField { cheie: "ordine"; label: "Ordine"; numeric: true }
                LabeledField { cheie: "continut"; label: "Conținut (cu {{placeholdere}})"; lines: 0 }
            }
        }
    }
}
