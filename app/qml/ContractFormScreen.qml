import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// A new contract, or the header data of one being edited.
FormPage {
    id: page
    objectName: "contractForm"
    property var contract: ({})

    form: ContractFormScreenState { editat: page.contract || {} }
    titluNou: "Contract nou"
    titluEditare: "Editează contract"
    textCreeaza: "Creează contractul"

    FormHeading { text: "Date generale" }
    RowLayout {
        spacing: 12
        FormText { form: page.form; cheie: "numar"; label: "Nr. contract *"; Layout.preferredWidth: 150; Layout.fillWidth: false }
        FormText { form: page.form; cheie: "titlu"; label: "Titlu contract *" }
    }
    PickerField { form: page.form; picker: page.form.client; cheie: "client"; label: "Client *" }
    PickerField {
        form: page.form; picker: page.form.categorie; cheie: "categorie"; label: "Categorie contract"; clearable: true
    }

    FormHeading { text: "Perioade" }
    RowLayout {
        spacing: 12
        FormDate { form: page.form; cheie: "data_inregistrare"; label: "Data înregistrare *"; Layout.preferredWidth: 1 }
        FormDate { form: page.form; cheie: "data_inceput"; label: "Data început *"; Layout.preferredWidth: 1 }
        FormDate { form: page.form; cheie: "data_sfarsit"; label: "Data sfârșit"; Layout.preferredWidth: 1 }
    }
    RowLayout {
        spacing: 12
        FormChoice { form: page.form; cheie: "tip_periodicitate"; label: "Periodicitate" }
        Switch {
            id: regenerare
            objectName: "form_regenerare_automata"
            Layout.fillWidth: true
            checked: page.form.valori["regenerare_automata"] === true
            text: "Regenerare automată"
            Accessible.name: text
            onToggled: page.form.setValoare("regenerare_automata", checked)
            contentItem: ColumnLayout {
                spacing: 0
                Label { leftPadding: regenerare.indicator.width + 8; text: regenerare.text }
                Label { leftPadding: regenerare.indicator.width + 8; text: "Generează lunar"; color: Theme.grey; font.pixelSize: 12 }
            }
        }
    }

    FormHeading { text: "Valoare" }
    RowLayout {
        spacing: 12
        FormText { form: page.form; cheie: "valoare"; label: "Valoare totală"; numeric: true; Layout.preferredWidth: 2 }
        FormChoice { form: page.form; cheie: "moneda"; label: "Moneda"; Layout.preferredWidth: 120; Layout.fillWidth: false }
        FormChoice { form: page.form; cheie: "status"; label: "Status"; Layout.preferredWidth: 160; Layout.fillWidth: false }
    }
    FormText { form: page.form; cheie: "observatii"; label: "Observații"; lines: 3 }
}
