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
}
