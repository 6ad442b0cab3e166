import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Scrivela

// A document register: the list page with the register's filter chips; its state names the
// search hint, the empty text and the chips.
ListPage {
    id: register
    required property RegisterListState registerState

    listState: registerState
    register: true
    editable: false
    deleteTooltip: "Șterge ciornă"
    searchHint: registerState.cautareHint
    emptyText: registerState.textGol
    noResultsText: registerState.textGol

    filters: Component {
        RowLayout {
            spacing: 0
            ListView {
                objectName: "chips"
                implicitHeight: 48
                Layout.fillWidth: true
                orientation: ListView.Horizontal
                spacing: 8
                leftMargin: 16
                rightMargin: 16
                clip: true
                model: register.registerState.chips
                delegate: FilterChip {
                    required property var modelData
                    objectName: "chip_" + modelData.value
                    selected: register.registerState.filtru === modelData.value
                    text: modelData.label
                    // The calendar icon shows beside "Lunare" while it is not selected.
                    leadingIcon: modelData.icon
                    iconWhenSelected: false
                    onClicked: register.registerState.filtru = modelData.value
                }
            }
            // The register's actions on the documents it lists.
            ToolButton {
                objectName: "registerActions"
                Layout.rightMargin: 8
                contentItem: Icon { name: "more"; color: Theme.grey }
                ToolTip.visible: hovered
                ToolTip.text: "Mai multe acțiuni"
                Accessible.name: "Mai multe acțiuni"
                Accessible.onPressAction: clicked()
                onClicked: actionsMenu.open()
                Menu {
                    id: actionsMenu
                    objectName: "registerActionsMenu"
                    y: parent.height
                    // A register without an action of its own shows the export alone.
                    Component.onCompleted: if (register.registerState.textGenerare === "") removeItem(genereazaItem)
                    MenuItem {
                        id: genereazaItem
                        objectName: "genereazaItem"
                        text: register.registerState.textGenerare
                        Accessible.name: text
                        onTriggered: register.registerState._genereaza()
                    }
                    MenuItem {
                        objectName: "exportaPdfItem"
                        text: "Exportă PDF-urile"
                        Accessible.name: text
                        enabled: !register.registerState.exportPdf.activ
                        onTriggered: register.registerState._exportaPdf()
                    }
                }
            }
        }
    }

    // The batch export's progress, over the foot of the list while it runs.
    Pane {
        objectName: "exportProgress"
        visible: register.registerState.exportPdf.activ && register.registerState.exportPdf.total > 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.rightMargin: 88
        Material.elevation: 4
        padding: 12
        RowLayout {
            anchors.fill: parent
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "exportText"
                    text: register.registerState.exportPdf.text
                    Layout.fillWidth: true
                }
                ProgressBar {
                    objectName: "exportBar"
                    Accessible.name: "Progresul exportului"
                    from: 0
                    to: Math.max(1, register.registerState.exportPdf.total)
                    value: register.registerState.exportPdf.gata
                    Layout.fillWidth: true
                }
            }
            Button {
                objectName: "anuleazaExport"
                text: "Anulează"
                flat: true
                Accessible.name: "Anulează exportul"
                Accessible.onPressAction: clicked()
                onClicked: register.registerState.exportPdf.anuleaza()
            }
        }
    }
}
