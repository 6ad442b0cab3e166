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
    }
}
