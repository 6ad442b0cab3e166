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
}
