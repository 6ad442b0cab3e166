import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A labelled text field with a leading icon and, when set, a red message under it.
ColumnLayout {
    id: field
    property alias label: input.placeholderText
    property alias text: input.text
    property alias input: input
    property string icon
    property bool hidden: false
    property string error
    signal accepted()

    spacing: 2

    TextField {
        id: input
        Layout.fillWidth: true
        leftPadding: field.icon ? 40 : 12
        echoMode: field.hidden ? TextInput.Password : TextInput.Normal
        onAccepted: field.accepted()
        Accessible.name: field.label

        Icon {
            visible: field.icon !== ""
            name: field.icon
            size: 20
            color: Theme.grey
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Label {
        visible: field.error !== ""
        text: field.error
        color: Theme.red
        font.pointSize: 9
        Layout.leftMargin: 12
    }
}
