import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// "Semnătură & Ștampilă": both images, fetched afresh at every opening.
Dialog {
    id: dialog
    objectName: "semnaturaDialog"
    modal: true
    anchors.centerIn: Overlay.overlay
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    property alias state: imagini

    SemnaturaStampilaState { id: imagini }
    Component.onCompleted: imagini.incarca()

    header: RowLayout {
        spacing: 12
        Item { implicitWidth: 12 }
        Icon { name: "pen"; color: Theme.indigo; Layout.topMargin: 20 }
        Label { text: "Semnătură & Ștampilă"; font.pointSize: 16; font.bold: true; Layout.topMargin: 20; Layout.fillWidth: true }
    }
    contentItem: Item {
        implicitWidth: 500
        implicitHeight: imagini.loading ? 200 : content.implicitHeight
        BusyIndicator {
            objectName: "loadingIndicator"
            anchors.centerIn: parent
            visible: imagini.loading
            running: imagini.loading
        }
        ColumnLayout {
            id: content
            visible: !imagini.loading
            width: parent.width
            spacing: 12
            Label {
                text: "Imaginile se stochează în baza de date și pot fi aplicate pe contracte."
                color: Theme.grey
                font.pointSize: 10
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            ImagineTile {
                objectName: "semnaturaTile"
                Layout.fillWidth: true
                icon: "pen"
                label: "Semnătură"
                present: imagini.areSemnatura
                source: imagini.semnaturaUrl
                onUpload: imagini.alegeSiIncarca(SemnaturaStampilaState.Semnatura)
                onRemove: imagini.sterge(SemnaturaStampilaState.Semnatura)
            }
            ImagineTile {
                objectName: "stampilaTile"
                Layout.fillWidth: true
                icon: "stamp"
                label: "Ștampilă"
                present: imagini.areStampila
                source: imagini.stampilaUrl
                onUpload: imagini.alegeSiIncarca(SemnaturaStampilaState.Stampila)
                onRemove: imagini.sterge(SemnaturaStampilaState.Stampila)
            }
        }
    }
    footer: DialogButtonBox {
        Button { objectName: "inchide"; text: "Închide"; highlighted: true; onClicked: dialog.close() }
    }
    onClosed: destroy()
}
