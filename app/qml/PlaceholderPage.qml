import QtQuick
import QtQuick.Controls

// Stands for a destination whose screen is not there yet; shows its label.
Page {
    property string titlu
    objectName: "placeholder"

    Label {
        anchors.centerIn: parent
        text: titlu
        font.pointSize: 20
        color: Theme.grey
    }
}
