import QtQuick
import QtQuick.Controls

// Stands for a screen that is not there yet; shows its name.
Page {
    property string titlu
    objectName: titlu
    title: titlu

    Label {
        anchors.centerIn: parent
        text: titlu
        font.pointSize: 20
    }
}
