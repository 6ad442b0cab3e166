import QtQuick
import QtQuick.Controls
import Scrivela

// A filled, rounded search field with a search icon; while it holds text, × empties it.
TextField {
    id: field
    objectName: "searchField"
    // The clear button was pressed (after the text was emptied).
    signal cleared()

    implicitHeight: 48
    leftPadding: 48
    rightPadding: text !== "" ? 48 : 16
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    Accessible.name: placeholderText

    background: Rectangle {
        radius: 24
        color: Theme.veryLightGrey
        border.color: field.activeFocus ? Theme.indigo : Theme.lightGrey
    }

    Icon {
        name: "search"
        size: 22
        color: Theme.grey
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
    }

    ToolButton {
        objectName: "clearSearch"
        visible: field.text !== ""
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        contentItem: Icon { name: "close"; size: 20; color: Theme.grey }
        ToolTip.visible: hovered
        ToolTip.text: "Golește căutarea"
        Accessible.name: "Golește căutarea"
        Accessible.onPressAction: clicked()
        onClicked: {
            field.clear()
            field.cleared()
        }
    }
}
