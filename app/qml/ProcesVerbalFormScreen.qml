import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// A new PV, or the header data of one being edited.
FormPage {
    id: page
    objectName: "pvForm"
    property var pv: ({})

    form: ProcesVerbalFormScreenState { editat: page.pv || {} }
    titluNou: "Proces verbal nou"
    titluEditare: "Editează proces verbal"
    textCreeaza: "Creează PV"

    FormHeading { text: "Date generale" }
    RowLayout {
        spacing: 12
        FormText { form: page.form; cheie: "numar"; label: "Nr. PV *"; Layout.preferredWidth: 150; Layout.fillWidth: false }
        FormText { form: page.form; cheie: "titlu"; label: "Titlu *" }
    }
    PickerField { form: page.form; picker: page.form.client; cheie: "client"; label: "Client (beneficiar) *" }
    PickerField {
        form: page.form; picker: page.form.contract; cheie: "contract"; label: "Contract de referință (opțional)"
        icon: "document"; clearable: true
    }
    PickerField {
        form: page.form; picker: page.form.categorie; cheie: "categorie"; label: "Categorie (opțional)"
        icon: "category"; clearable: true
    }

    FormHeading { text: "Data & perioadă de referință" }
    RowLayout {
        spacing: 12
        FormDate { form: page.form; cheie: "data_pv"; label: "Data PV *" }
        FormChoice { form: page.form; cheie: "luna"; label: "Luna referință" }
        FormText { form: page.form; cheie: "an"; label: "Anul ref."; numeric: true; Layout.preferredWidth: 120; Layout.fillWidth: false }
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
