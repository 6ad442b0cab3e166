import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// A new letter, or the header data of one being edited.
FormPage {
    id: page
    objectName: "adresaForm"
    property var adresa: ({})

    form: AdresaFormScreenState { editat: page.adresa || {} }
    titluNou: "Adresă nouă"
    titluEditare: "Editează adresa"
    textCreeaza: "Creează adresa"

    FormHeading { text: "Date generale" }
    RowLayout {
        spacing: 12
        FormText { form: page.form; cheie: "numar"; label: "Nr. adresă *"; Layout.preferredWidth: 150; Layout.fillWidth: false }
        FormDate { form: page.form; cheie: "data_adresa"; label: "Data adresă *" }
        FormChoice { form: page.form; cheie: "status"; label: "Status"; Layout.preferredWidth: 160; Layout.fillWidth: false }
    }
    FormText { form: page.form; cheie: "subiect"; label: "Subiect *" }

    FormHeading { text: "Destinatar" }
    PickerField {
        form: page.form; picker: page.form.client; cheie: "client"; label: "Client (opțional — dacă e în listă)"
        clearable: true
    }
    FormText {
        form: page.form; cheie: "destinatar"; label: "Destinatar (text liber)"; lines: 2
        hint: "Ex: Primăria Municipiului Cluj-Napoca, Str. Moților nr. 1-3"
    }
    PickerField {
        form: page.form; picker: page.form.categorie; cheie: "categorie"; label: "Categorie (opțional)"
        icon: "category"; clearable: true
    }
    FormText { form: page.form; cheie: "observatii"; label: "Observații"; lines: 3 }
}
