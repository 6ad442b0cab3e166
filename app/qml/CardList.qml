import QtQuick
import QtQuick.Controls
import Scrivela

// A list of cards (Card) that the keyboard walks in reading order. Tab reaches the current card
// only, one stop for the whole list; the arrows, Home and End move between the cards, passing
// over folded ones, and through the section headers where the list has sections. The current
// card survives a reload while the list holds the focus (a dialog opened from a card does not
// take that from it), so that the focus, which the list hands to its current card, comes back
// to the card in the same place when the page or the dialog it opened closes and the list reloads.
//
// A delegate is a FocusScope whose card has `focus: true` and `current: <the slot's
// ListView.isCurrentItem> && !list.onHeader`; a section delegate is a FocusScope with a
// `section` property and its focus: true on the control it shows.
ListView {
    id: list
    // The section a row belongs to where the list has sections ("" for none); null without.
    property var sectionOf: null
    // Whether a row is folded away (its section closed): the keys pass over it.
    property var folded: function (row) { return false }
    // The focus is on the header of the current row's section rather than on the card.
    property bool onHeader: false
    // The row the user last chose; a reload keeps it while a card of the list has the focus.
    property int keptRow: 0
    // A card of the list has the focus, or had it until a reload or a page or dialog took it.
    property bool holdsFocus: false
    // The keys are moving the focus: what it passes through on the way is not a choice.
    property bool moving: false

    keyNavigationEnabled: false
    // Room for the focus ring (FocusRing) of the first and the last card, which the list clips.
    topMargin: 4
    bottomMargin: 4

    // A position: 2·row + 1 for a row's card, 2·row for the header of the section it opens.
    function valid(position) {
        if (position < 0 || position >= 2 * count)
            return false
        const row = Math.floor(position / 2)
        if (position % 2 === 1)
            return !folded(row)
        const section = sectionOf !== null ? sectionOf(row) : ""
        return section !== "" && (row === 0 || section !== sectionOf(row - 1))
    }
    function stepFrom(position, by) {
        for (let p = position + by; p >= -1 && p <= 2 * count; p += by)
            if (valid(p))
                return p
        return -1
    }
    function currentPosition() { return 2 * currentIndex + (onHeader ? 0 : 1) }

    // Moves the current card (or header) to a position and gives it the focus.
    function focusPosition(position) {
        if (position < 0)
            return
        const row = Math.floor(position / 2)
        const header = position % 2 === 0
        // The list hands the focus to its new current card on its own; the header takes it
        // back below.
        moving = true
        keptRow = row
        onHeader = header
        currentIndex = row
        positionViewAtIndex(row, ListView.Contain)
        moving = false
        const target = header ? headerOf(sectionOf(row)) : currentItem
        if (target)
            target.forceActiveFocus(Qt.TabFocusReason)
    }
    function focusRow(row) { focusPosition(2 * Math.max(0, Math.min(row, count - 1)) + 1) }

    function headerOf(section) {
        const children = contentItem.children
        for (let i = 0; i < children.length; ++i)
            if (children[i].section === section && children[i].visible)
                return children[i]
        return null
    }

    // The position of an item within the list, -1 outside it.
    function positionOf(item) {
        for (let at = item; at; at = at.parent) {
            if (at.parent !== contentItem)
                continue
            if (at.section !== undefined && sectionOf !== null) {
                for (let row = 0; row < count; ++row)
                    if (sectionOf(row) === at.section)
                        return 2 * row
                return -1
            }
            return at.index !== undefined ? 2 * at.index + 1 : -1
        }
        return -1
    }
    function inPopup(item) {
        for (let at = item; at; at = at.parent)
            if (at === list.Overlay.overlay)
                return true
        return false
    }

    function focusMoved() {
        if (moving)
            return
        const item = list.Window.activeFocusItem
        const position = positionOf(item)
        const row = Math.floor(position / 2)
        if (position >= 0 && holdsFocus && row === currentIndex && currentIndex !== keptRow) {
            // A reload made the first row current and the list handed it the focus: the kept
            // card takes it back.
            Qt.callLater(settle)
        } else if (position >= 0) {
            holdsFocus = true
            keptRow = row
            onHeader = position % 2 === 0
            if (currentIndex !== keptRow)
                currentIndex = keptRow
        } else if (visible && KeyboardFocus.isStop(item) && !inPopup(item)) {
            holdsFocus = false // the user went on to something else, not to a passing dialog
        }
    }
    // After a reload or a change of view: the kept card is current again.
    function settle() {
        if (count === 0)
            return
        if (!holdsFocus) {
            // A list that had no rows has no current one either: Tab must find a card.
            if (currentIndex < 0 || currentIndex >= count)
                currentIndex = 0
            keptRow = currentIndex
            return
        }
        const row = Math.min(keptRow, count - 1)
        if (currentIndex !== row)
            currentIndex = row
    }

    Connections {
        target: list.Window.window
        function onActiveFocusItemChanged() { list.focusMoved() }
    }
    onVisibleChanged: Qt.callLater(settle)
    onCountChanged: Qt.callLater(settle)
    onModelChanged: Qt.callLater(settle)
    onCurrentIndexChanged: if (currentIndex !== keptRow) Qt.callLater(settle)

    Keys.onPressed: (event) => {
        let target = -2
        if (KeyMap.matches(event, "previous"))
            target = stepFrom(currentPosition(), -1)
        else if (KeyMap.matches(event, "next"))
            target = stepFrom(currentPosition(), 1)
        else if (KeyMap.matches(event, "first"))
            target = stepFrom(-1, 1)
        else if (KeyMap.matches(event, "last"))
            target = stepFrom(2 * count, -1)
        if (target === -2)
            return
        event.accepted = true
        focusPosition(target)
    }
}
