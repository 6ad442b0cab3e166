import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// One image of the subscriber (`_buildImagineTile`): a preview, its label and state, and the
// buttons to add, replace or delete it.
Rectangle {
    id: tile
    property url source
    property bool present: false
    property string icon
    property string label
    signal upload()
    signal remove()

    implicitHeight: row.implicitHeight + 24
    radius: 8
    border.color: Theme.lightGrey
    color: "transparent"

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 16
        Rectangle {
            implicitWidth: 100
            implicitHeight: 80
            radius: 4
            color: Theme.veryLightGrey
            Image {
                objectName: "preview"
                anchors.fill: parent
                anchors.margins: 2
                visible: tile.present
                source: tile.source
                fillMode: Image.PreserveAspectFit
            }
            Icon {
                anchors.centerIn: parent
                visible: !tile.present
                name: tile.icon
                size: 36
                color: Theme.grey
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Label { text: tile.label; font.bold: true; font.pointSize: 11; Layout.fillWidth: true }
            Label {
                objectName: "stare"
                text: tile.present ? "Încărcată" : "Neîncărcată"
                color: tile.present ? Theme.green : Theme.grey
                font.pointSize: 10
                Layout.fillWidth: true
            }
            RowLayout {
                Layout.alignment: Qt.AlignLeft
                spacing: 8
                Button {
                    objectName: "uploadButton"
                    flat: true
                    text: tile.present ? "Înlocuiește" : "Adaugă"
                    icon.width: 0
                    onClicked: tile.upload()
                }
                Button {
                    objectName: "deleteButton"
                    visible: tile.present
                    flat: true
                    text: "Șterge"
                    Material.foreground: Theme.red
                    onClicked: tile.remove()
                }
            }
        }
    }
}
