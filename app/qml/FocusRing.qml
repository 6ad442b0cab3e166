import QtQuick
import QtQuick.Controls
import Scrivela

// The window's one focus indicator: two 2-pixel rings, dark outside and white inside, around
// whatever Tab stop holds the focus while the user works from the keyboard. One of the two
// contrasts at least 3:1 with any surface of the application, the indigo title bars as much as
// the white cards. Drawn above pages and dialogs; where a list or a bar clips its children the
// ring is pulled inside the clip rather than cut off, and it hides when its item is out of view.
Item {
    id: ring
    objectName: "focusRing"
    readonly property Item target: Window.activeFocusItem
    readonly property int band: 2
    // What the rings enclose, in the overlay's coordinates: the target grown by both bands,
    // within whatever clips it.
    property rect area: Qt.rect(0, 0, 0, 0)

    parent: Overlay.overlay
    z: 1000000
    x: area.x
    y: area.y
    width: area.width
    height: area.height
    visible: KeyboardFocus.shown && area.width > 0 && area.height > 0

    function follow() {
        if (!target || !parent || !KeyboardFocus.isStop(target)) {
            area = Qt.rect(0, 0, 0, 0)
            return
        }
        const grow = 2 * band
        const box = target.mapToItem(parent, 0, 0, target.width, target.height)
        let left = box.x - grow, top = box.y - grow
        let right = box.x + box.width + grow, bottom = box.y + box.height + grow
        let seen = true
        for (let clipper = target.parent; clipper; clipper = clipper.parent) {
            if (!clipper.clip)
                continue
            const c = clipper.mapToItem(parent, 0, 0, clipper.width, clipper.height)
            seen = seen && box.x < c.x + c.width && c.x < box.x + box.width
                   && box.y < c.y + c.height && c.y < box.y + box.height
            left = Math.max(left, c.x)
            top = Math.max(top, c.y)
            right = Math.min(right, c.x + c.width)
            bottom = Math.min(bottom, c.y + c.height)
        }
        if (!seen)
            left = top = right = bottom = 0
        if (left !== area.x || top !== area.y || right - left !== area.width || bottom - top !== area.height)
            area = Qt.rect(left, top, right - left, bottom - top)
    }

    onTargetChanged: follow()
    // Scrolling, layouts and transitions move the target without telling anyone; each frame
    // puts the ring back over it (a frame that moves nothing changes nothing).
    Connections {
        target: ring.Window.window
        function onAfterAnimating() { ring.follow() }
    }

    readonly property real radius: {
        const own = target ? (target.radius !== undefined ? target.radius
                              : target.background && target.background.radius !== undefined ? target.background.radius : 4) : 4
        return own + 2 * band
    }

    Rectangle {
        objectName: "focusRingOuter"
        anchors.fill: parent
        radius: ring.radius
        color: "transparent"
        border.width: ring.band
        border.color: Theme.focusOuter
    }
    Rectangle {
        objectName: "focusRingInner"
        anchors.fill: parent
        anchors.margins: ring.band
        radius: Math.max(0, ring.radius - ring.band)
        color: "transparent"
        border.width: ring.band
        border.color: Theme.focusInner
    }
}
