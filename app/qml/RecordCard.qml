import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// One record of a list screen: a round avatar (an icon, or a badge with a number), the title in
// bold, an optional second line, the edit button and, where the screen has them, the delete
// button and the drag handle.
Rectangle {
    id: card
    property string titlu
    property string detaliu
    property bool areDetaliu
    property string insigna
    property string icon
    property bool deletable
    property bool reorderable
    // The drag handle, for the list to follow; null without one.
    readonly property Item dragHandle: reorderable ? handle : null
    signal editRequested()
    signal deleteRequested()

    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: "white"
    border.color: Theme.lightGrey

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 16

        Rectangle {
            objectName: "avatar"
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            color: Theme.indigo50
            Icon {
                anchors.centerIn: parent
                visible: card.insigna === ""
                name: card.icon
                color: Theme.indigo
            }
            Label {
                objectName: "badge"
                anchors.centerIn: parent
                visible: card.insigna !== ""
                text: card.insigna
                font.bold: true
                color: Theme.indigo
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "cardTitle"
                Layout.fillWidth: true
                text: card.titlu
                font.bold: true
                elide: Text.ElideRight
            }
            Label {
                objectName: "cardDetail"
                Layout.fillWidth: true
                visible: card.areDetaliu
                text: card.detaliu
                color: Theme.grey
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        ToolButton {
            objectName: "editButton"
            contentItem: Icon { name: "edit"; color: Theme.grey }
            onClicked: card.editRequested()
        }
        ToolButton {
            objectName: "deleteButton"
            visible: card.deletable
            contentItem: Icon { name: "delete"; color: Theme.red }
            onClicked: card.deleteRequested()
        }
        Icon {
            id: handle
            objectName: "dragHandle"
            visible: card.reorderable
            name: "dragHandle"
            color: Theme.grey
            Layout.rightMargin: 8
        }
    }
}
