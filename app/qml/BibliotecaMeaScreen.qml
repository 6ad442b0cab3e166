import QtQuick
import Scrivela

// The dashboard's "Biblioteca mea": the subscriber's own templates by type.
FileLibraryPage {
    objectName: "biblioteca-mea"
    fileState: BibliotecaMeaScreenState {}
    emptyIcon: "specialFolder"
    emptyText: "Biblioteca ta e goală"
    emptyDetail: "Adaugă template-uri din Bibliotecă (globală) pentru a le putea edita"
    fabText: "Template nou (.docx)"
    fabIcon: "upload"
    pullToRefresh: true
    keepScroll: true
}
