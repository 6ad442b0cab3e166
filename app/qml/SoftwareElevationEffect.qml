import QtQuick

// Material's elevation effect, for Qt Quick's software renderer. Material draws an elevated
// control (a raised button, a pane, a dialog, a menu) only through its shadow effect, a shader
// that the software renderer cannot run, so without this the control would not be drawn at all.
// Here the control is drawn from a texture of its own, above a few translucent rounded
// rectangles that stand in for the blurred shadow: darkest under the control, lighter outwards.
// The properties are the ones Material's controls set on their effect.
Item {
    id: effect

    property var source
    property int elevation: 0
    property bool fullWidth: false
    property bool fullHeight: false
    readonly property Item sourceItem: source ? source.sourceItem : null

    readonly property int depth: Math.max(0, Math.min(elevation, 24))
    readonly property real radius: sourceItem && sourceItem.radius !== undefined ? sourceItem.radius : 0
    // How far the shadow falls below the control; the higher the control, the more rings, each
    // reaching a little further out, so that the shadow fades over about three quarters of the
    // elevation.
    readonly property real drop: Math.ceil(depth / 2)
    readonly property int rings: depth > 0 ? Math.max(2, Math.min(6, Math.ceil(depth / 4))) : 0
    readonly property real ringStep: Math.max(1, depth * 0.75 / Math.max(1, rings))

    Repeater {
        model: effect.rings

        Rectangle {
            // The outermost ring first, so that the inner ones darken the middle.
            readonly property real spread: (effect.rings - index) * effect.ringStep
            readonly property real spreadX: effect.fullWidth ? 0 : spread
            readonly property real spreadY: effect.fullHeight ? 0 : spread

            x: -spreadX
            y: effect.drop - spreadY
            width: effect.width + 2 * spreadX
            height: effect.height + 2 * spreadY
            radius: effect.radius + spread
            antialiasing: true
            color: Qt.rgba(0, 0, 0, 0.05)
        }
    }

    ShaderEffectSource {
        anchors.fill: parent
        sourceItem: effect.sourceItem
    }
}
