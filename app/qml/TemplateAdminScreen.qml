import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Scrivela

// The administration of the shared template library, opened from "Gestionare".
PageFrame {
    id: frame
    objectName: "gestionare-template"
    titlu: "Gestionare bibliotecă template-uri"
    barColor: Theme.named("deepPurple")

    FileLibraryPage {
        anchors.fill: parent
        fileState: TemplateAdminScreenState {}
        emptyIcon: "folderOff"
        emptyText: "Nu există template-uri globale"
        emptyButtonText: "Adaugă primul template"
        fabColor: Theme.named("deepPurple")
    }
}
