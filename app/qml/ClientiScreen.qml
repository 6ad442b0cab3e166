import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// The dashboard's "Clienți".
ListPage {
    objectName: "clienti"
    listState: ClientiScreenState {}
    searchHint: "Caută client (denumire, CIF, localitate, județ...)"
    emptyText: "Niciun client"
    icon: "building"
    deletable: true
}
