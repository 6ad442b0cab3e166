import QtQuick
import Scrivela

// The dashboard's "Bibliotecă": the shared templates by category; "Gestionare" for a super
// administrator.
FileLibraryPage {
    objectName: "biblioteca"
    fileState: TemplateLibraryScreenState {}
    searchHint: "Caută în bibliotecă (denumire, tags, descriere)..."
    emptyText: "Niciun template în bibliotecă"
    fabText: "Gestionare"
    fabIcon: "adminPanel"
    fabColor: Theme.named("deepPurple")
    fabVisible: fileState.superadmin
}
