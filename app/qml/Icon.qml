import QtQuick
import QtQuick.Controls

// One icon of the icon font, by name (see Theme.icons).
Label {
    property string name
    property real size: 24
    text: Theme.icons[name] || ""
    font.family: Theme.iconFont.name
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    // A glyph of the icon font means nothing read aloud; its button carries the name.
    Accessible.ignored: true
    verticalAlignment: Text.AlignVCenter
}
