import QtQuick

// A soft shadow under a raised surface of the same size, drawn from a few translucent rounded
// rectangles (darkest under the surface, lighter outwards) instead of a blur: any renderer
// draws it, and it needs no texture of the surface, however tall. Place it below the surface.
Item {
    id: shadow

    property int elevation: 0
    property real radius: 0
    // A surface as wide (or as tall) as its window casts no shadow at those sides.
    property bool fullWidth: false
    property bool fullHeight: false

    readonly property int depth: Math.max(0, Math.min(elevation, 24))
    // How far the shadow falls below the surface; the higher the surface, the more rings, each
    // reaching a little further out, so that the shadow fades over about three quarters of the
    // elevation.
    readonly property real drop: Math.ceil(depth / 2)
    readonly property int rings: depth > 0 ? Math.max(2, Math.min(6, Math.ceil(depth / 4))) : 0
    readonly property real ringStep: Math.max(1, depth * 0.75 / Math.max(1, rings))

    Repeater {
        model: shadow.rings

        Rectangle {
            // The outermost ring first, so that the inner ones darken the middle.
            readonly property real spread: (shadow.rings - index) * shadow.ringStep
            readonly property real spreadX: shadow.fullWidth ? 0 : spread
            readonly property real spreadY: shadow.fullHeight ? 0 : spread

            x: -spreadX
            y: shadow.drop - spreadY
            width: shadow.width + 2 * spreadX
            height: shadow.height + 2 * spreadY
            radius: shadow.radius + spread
            antialiasing: true
            color: Qt.rgba(0, 0, 0, 0.05)
        }
    }
}
