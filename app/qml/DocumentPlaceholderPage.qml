import QtQuick
import QtQuick.Controls
import Scrivela

// Stands for a document's form or detail page until that page is built; its title bar names
// the record.
PageFrame {
    objectName: "documentPlaceholder"
    property var contract
    property var pv
    property var adresa
}
