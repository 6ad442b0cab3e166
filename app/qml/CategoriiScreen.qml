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
}
