import QtQuick
import Scrivela

// Material's elevation effect, for Qt Quick's software renderer. Material draws an elevated
// control (a raised button, a pane, a dialog, a menu) only through its shadow effect, a shader
// that the software renderer cannot run, so without this the control would not be drawn at all.
// Here the control is drawn from a texture of its own, above the rings of an ElevationShadow.
// The properties are the ones Material's controls set on their effect.
Item {
    id: effect

    property var source
    property int elevation: 0
    property bool fullWidth: false
    property bool fullHeight: false
    readonly property Item sourceItem: source ? source.sourceItem : null

    ElevationShadow {
        anchors.fill: parent
        elevation: effect.elevation
        radius: effect.sourceItem && effect.sourceItem.radius !== undefined ? effect.sourceItem.radius : 0
        fullWidth: effect.fullWidth
        fullHeight: effect.fullHeight
    }

    ShaderEffectSource {
        anchors.fill: parent
        sourceItem: effect.sourceItem
    }
}
