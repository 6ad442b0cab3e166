import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// A filled button with an icon before its text ("Adaugă modul").
Button {
    id: button
    property string iconName: "plus"
    highlighted: true
    Accessible.name: text
    Accessible.onPressAction: clicked()
    contentItem: RowLayout {
        spacing: 6
        Icon { name: button.iconName; color: "white"; size: 20 }
        Label { text: button.text; textFormat: Text.PlainText; color: "white"; font.bold: true; font.capitalization: Font.MixedCase }
    }
}
