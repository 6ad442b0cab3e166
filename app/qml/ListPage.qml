import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// The page of every list screen: the search field (where the screen has a search hint), the
// screen's filters, the progress indicator while loading, the empty text, the cards, and the
// floating "+" button. The screen gives its state and its texts (and, for a register, its
// filters); the state does the rest, forms included. Ctrl+F goes to the search field and
// Ctrl+N does what the "+" does; Tab reaches the cards as one stop, the arrows walk them.
Page {
    id: page
    required property ListScreenState listState
    property string searchHint
    property string emptyText
    property string noResultsText: "Niciun rezultat"
    property string icon
    property bool deletable: false
    property string deleteTooltip: "Șterge"
    property bool reorderable: false
    property bool editable: true
    // A register: a tap opens the card's document and pulling the list down reloads it.
    property bool register: false
    // Shown under the search field (a register's chips).
    property Component filters

    readonly property bool searchable: searchHint !== ""
    readonly property bool loading: listState.model.loading

    Component.onCompleted: listState._incarca()

    function add() {
        if (page.register)
            page.listState._adauga()
        else
            page.listState._formular(-1)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SearchField {
            id: search
            visible: page.searchable
            placeholderText: page.searchHint
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.bottomMargin: 8
            onTextChanged: page.listState.cautare = text
        }

        Loader {
            objectName: "filters"
            active: page.filters !== null
            visible: active
            sourceComponent: page.filters
            Layout.fillWidth: true
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "loadingIndicator"
                anchors.centerIn: parent
                visible: page.loading
                running: page.loading
            }

            Label {
                objectName: "emptyText"
                anchors.centerIn: parent
                visible: !page.loading && page.listState.model.count === 0
                text: page.searchable && search.text !== "" ? page.noResultsText : page.emptyText
                color: Theme.grey
                font.pointSize: 14
            }

            CardList {
                id: list
                objectName: "cards"
                anchors.fill: parent
                visible: !page.loading && count > 0
                model: page.listState.model
                clip: true
                spacing: 8
                topMargin: page.searchable ? 8 : 16
                // Room under the last card for the floating button.
                bottomMargin: 88
                ScrollBar.vertical: ScrollBar {}
                // Pulling the list down past its top reloads a register.
                onDragEnded: if (page.register && verticalOvershoot < -64) page.listState._incarca()

                moveDisplaced: Transition { NumberAnimation { properties: "y"; duration: 150 } }

                delegate: FocusScope {
                    id: slot
                    required property int index
                    required property string titlu
                    required property string detaliu
                    required property bool areDetaliu
                    required property string insigna
                    required property string stare
                    required property string culoare
                    required property string eticheta
                    required property string avertizare
                    required property string duplicare
                    required property bool stergibil

                    width: ListView.view.width
                    height: card.implicitHeight
                    z: dragArea.drag.active ? 10 : 0

                    RecordCard {
                        id: card
                        objectName: "card"
                        focus: true
                        current: slot.ListView.isCurrentItem
                        x: 16
                        width: slot.width - 32
                        height: implicitHeight
                        titlu: slot.titlu
                        detaliu: slot.detaliu
                        areDetaliu: slot.areDetaliu
                        insigna: slot.insigna
                        stare: slot.stare
                        culoare: slot.culoare
                        eticheta: slot.eticheta
                        avertizare: slot.avertizare
                        duplicare: slot.duplicare
                        icon: page.icon
                        editable: page.editable
                        openable: page.register
                        deletable: page.deletable || slot.stergibil
                        deleteTooltip: page.deleteTooltip
                        reorderable: page.reorderable
                        onEditRequested: page.listState._formular(slot.index)
                        onDeleteRequested: page.listState._sterge(slot.index)
                        onDuplicateRequested: page.listState._duplica(slot.index)
                        onActivated: page.listState._deschide(slot.index)
                        // Ctrl+Up and Ctrl+Down move a card as dragging it does.
                        Keys.onPressed: (event) => {
                            const by = !page.reorderable ? 0 : KeyMap.matches(event, "moveUp") ? -1
                                                              : KeyMap.matches(event, "moveDown") ? 1 : 0
                            const to = slot.index + by
                            if (by === 0 || to < 0 || to >= list.count)
                                return
                            event.accepted = true
                            page.listState.muta(slot.index, by > 0 ? to + 1 : to)
                            list.focusRow(to)
                        }
                    }

                    // Dragging a card by its handle; on the drop the card takes the place of
                    // the card under its middle.
                    MouseArea {
                        id: dragArea
                        objectName: "dragArea"
                        enabled: page.reorderable
                        parent: card.dragHandle ? card.dragHandle : slot
                        anchors.fill: parent
                        anchors.margins: -8
                        cursorShape: enabled ? Qt.SizeVerCursor : Qt.ArrowCursor
                        preventStealing: true
                        drag.target: card
                        drag.axis: Drag.YAxis
                        drag.onActiveChanged: {
                            if (drag.active)
                                return
                            const middle = card.mapToItem(list.contentItem, 0, card.height / 2).y
                            let target = list.indexAt(list.width / 2, middle)
                            if (target < 0) // between two cards
                                target = list.indexAt(list.width / 2, middle + list.spacing)
                            if (target < 0)
                                target = middle < 0 ? 0 : list.count - 1
                            const from = slot.index
                            card.y = 0
                            // The move counts positions before the card is taken out.
                            page.listState.muta(from, target > from ? target + 1 : target)
                        }
                    }
                }
            }
        }
    }

    // The screen's keys, while it is the one on view (a page pushed above it hides it).
    Shortcut {
        sequences: KeyMap.sequences("search")
        enabled: page.visible && page.searchable
        onActivated: search.forceActiveFocus(Qt.ShortcutFocusReason)
    }
    Shortcut {
        sequences: KeyMap.sequences("add")
        enabled: page.visible
        onActivated: page.add()
    }

    RoundButton {
        objectName: "addButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 56
        height: 56
        highlighted: true
        contentItem: Icon { name: "plus"; color: "white" }
        ToolTip.visible: hovered
        ToolTip.text: KeyMap.tooltip("Adaugă", "add")
        Accessible.name: "Adaugă"
        Accessible.onPressAction: clicked()
        onClicked: page.add()
    }
}
