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
        ListView {
            objectName: "chips"
            implicitHeight: 48
            orientation: ListView.Horizontal
            spacing: 8
            leftMargin: 16
            rightMargin: 16
            clip: true
            model: register.registerState.chips
            delegate: Button {
                id: chip
                required property var modelData
                readonly property bool selected: register.registerState.filtru === modelData.value
                objectName: "chip_" + modelData.value
                checkable: true
                checked: selected
                flat: true
                text: modelData.label
                Accessible.name: modelData.label
                Accessible.onPressAction: clicked()
                font.capitalization: Font.MixedCase
                Material.foreground: selected ? Theme.indigo : Theme.grey
                // The calendar icon shows beside "Lunare" while it is not selected.
                leftPadding: chipIcon.visible ? 36 : 16
                rightPadding: 16
                background: Rectangle {
                    implicitHeight: 36
                    radius: 8
                    color: chip.selected ? Theme.indigo50 : "white"
                    border.color: chip.selected ? Theme.indigo : Theme.lightGrey
                }
                Icon {
                    id: chipIcon
                    visible: chip.modelData.icon !== "" && !chip.selected
                    name: chip.modelData.icon
                    size: 16
                    color: Theme.grey
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                }
                onClicked: register.registerState.filtru = modelData.value
            }
        }
    }
}
