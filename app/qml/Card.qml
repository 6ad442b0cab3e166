import QtQuick
import QtQuick.Controls
import Scrivela

// A card of a list (CardList) that the keyboard uses as the mouse does. The list's current
// card is a Tab stop and its buttons follow it in the Tab order, while the other cards' buttons
// stay out of it; Enter or Space does what a click does; the Menu key or Shift+F10 opens a menu
// that names the card's actions, the same as its buttons.
Rectangle {
    id: card
    // The list's current card.
    property bool current: false
    // Whether a click, Enter or Space does something.
    property bool openable: false
    // The actions of the card's buttons, in their order, as { text, run, enabled }.
    property var actions: []
    // The focus policy of the card's buttons: Tab reaches them on the current card only.
    readonly property int buttonFocus: current ? Qt.StrongFocus : Qt.NoFocus
    readonly property bool hovered: tap.containsMouse
    signal activated()

    // While it has the focus it stays a stop, even as another card becomes current.
    activeFocusOnTab: current || activeFocus

    // Made when asked for, as a list creates many cards and few menus; owned by the window, as
    // the shell's dialogs are, and gone once closed or with the card.
    property Menu openedMenu: null
    function openMenu() {
        if (card.actions.length === 0)
            return
        openedMenu = menuComponent.createObject(card.Window.window)
        openedMenu.closed.connect(openedMenu.destroy)
        openedMenu.popup(card, 16, Math.min(card.height, 48))
    }
    Component.onDestruction: if (openedMenu) openedMenu.destroy()

    Keys.onPressed: (event) => {
        if (card.openable && KeyMap.matches(event, "open")) {
            event.accepted = true
            card.activated()
        } else if (KeyMap.matches(event, "contextMenu")) {
            event.accepted = true
            card.openMenu()
        }
    }

    MouseArea {
        id: tap
        objectName: "cardTap"
        anchors.fill: parent
        enabled: card.openable
        hoverEnabled: card.openable
        cursorShape: card.openable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            // The card clicked is the list's current one, for the keys that follow.
            card.forceActiveFocus(Qt.MouseFocusReason)
            card.activated()
        }
    }

    Component {
        id: menuComponent
        Menu {
            objectName: "cardMenu"
            Repeater {
                model: card.actions
                MenuItem {
                    required property var modelData
                    text: modelData.text
                    enabled: modelData.enabled !== false
                    Accessible.name: modelData.text
                    Accessible.onPressAction: triggered()
                    onTriggered: modelData.run()
                }
            }
        }
    }
}
