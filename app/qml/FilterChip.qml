import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Scrivela

// An outlined filter chip (Qt 6.4's Material style has none): indigo while selected, with an
// optional leading icon and, while selected, an optional close icon that clears it.
Button {
    id: chip
    property bool selected: false
    property string leadingIcon
    property color iconColor: Theme.grey
    property bool iconWhenSelected: true
    property bool closable: false
    signal closeRequested()

    checkable: true
    checked: selected
    flat: true
    Accessible.name: text
    Accessible.onPressAction: clicked()
    font.capitalization: Font.MixedCase
    Material.foreground: selected ? Theme.indigo : Theme.grey
    leftPadding: chipIcon.visible ? 36 : 16
    rightPadding: closeIcon.visible ? 36 : 16
    background: Rectangle {
        implicitHeight: 36
        radius: 8
        color: chip.selected ? Theme.indigo50 : "white"
        border.color: chip.selected ? Theme.indigo : Theme.lightGrey
    }
    Icon {
        id: chipIcon
        visible: chip.leadingIcon !== "" && (chip.iconWhenSelected || !chip.selected)
        name: chip.leadingIcon
        size: 16
        color: chip.iconColor
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
    }
    ToolButton {
        id: closeIcon
        objectName: "chipClose"
        visible: chip.closable && chip.selected
        width: 28
        height: 28
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        contentItem: Icon { name: "close"; size: 14; color: Theme.indigo }
        ToolTip.visible: hovered
        ToolTip.text: "Șterge intervalul"
        Accessible.name: "Șterge intervalul"
        Accessible.onPressAction: clicked()
        onClicked: chip.closeRequested()
    }
}
