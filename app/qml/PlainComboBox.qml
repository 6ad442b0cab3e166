import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A drop-down whose entries show as plain text, as its field does: an entry may be a value
// stored on the server, offered as it is.
ComboBox {
    id: control
    delegate: MenuItem {
        id: entry
        required property var modelData
        required property int index
        width: ListView.view.width
        text: control.textRole ? modelData[control.textRole] : modelData
        Material.foreground: control.currentIndex === index ? ListView.view.contentItem.Material.accent
                                                             : ListView.view.contentItem.Material.foreground
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
        contentItem: Label {
            text: entry.text
            textFormat: Text.PlainText
            font: entry.font
            color: entry.Material.foreground
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }
}
