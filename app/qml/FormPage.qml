import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Scrivela

// The page of a document form: a progress indicator while its lists load, then the fields in
// one scrolling column and the full-width save button; in edit mode the title bar carries
// "Salvează" too. Both save controls are disabled while a save is on its way.
PageFrame {
    id: page
    required property DocumentFormState form
    property string titluNou
    property string titluEditare
    property string textCreeaza
    default property alias fields: column.data

    titlu: form._esteEditare ? titluEditare : titluNou
    Component.onCompleted: {
        form.pagina = page.pagina
        form._incarcaDate()
    }

    actions: [
        ToolButton {
            id: titleSave
            objectName: "titleSave"
            visible: page.form._esteEditare
            enabled: !page.form.saving && !page.form.loading
            text: "Salvează"
            Accessible.name: text
            Accessible.onPressAction: clicked()
            Material.foreground: "white"
            contentItem: RowLayout {
                spacing: 6
                opacity: titleSave.enabled ? 1 : 0.5
                Icon { name: "save"; color: "white"; size: 20 }
                Label { text: titleSave.text; color: "white"; font.bold: true }
            }
            onClicked: page.form._salveaza()
        }
    ]

    BusyIndicator {
        objectName: "formLoading"
        anchors.centerIn: parent
        visible: page.form.loading
        running: visible
    }

    ScrollView {
        id: scroll
        objectName: "formScroll"
        anchors.fill: parent
        visible: !page.form.loading
        contentWidth: availableWidth

        ColumnLayout {
            x: 24
            width: Math.min(scroll.availableWidth - 48, 900)
            spacing: 12

            Item { implicitHeight: 8 }
            ColumnLayout {
                id: column
                Layout.fillWidth: true
                spacing: 12
            }
            Button {
                id: save
                objectName: "saveButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 24
                highlighted: true
                enabled: !page.form.saving
                text: page.form._esteEditare ? "Salvează modificările" : page.textCreeaza
                Accessible.name: text
                Accessible.onPressAction: clicked()
                contentItem: RowLayout {
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    BusyIndicator {
                        visible: page.form.saving
                        running: visible
                        implicitWidth: 20
                        implicitHeight: 20
                    }
                    Icon { visible: !page.form.saving; name: "save"; color: "white"; size: 20 }
                    Label { text: save.text; color: "white"; font.bold: true; font.capitalization: Font.MixedCase }
                    Item { Layout.fillWidth: true }
                }
                onClicked: page.form._salveaza()
            }
        }
    }
}
