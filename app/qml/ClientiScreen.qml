import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// The dashboard's "Clienți".
ListPage {
    objectName: "clienti"
    listState: ClientiScreenState {}
    searchHint: "Caută client (denumire, CIF, localitate, județ...)"
    emptyText: "Niciun client"
    icon: "building"
    deletable: true

    form: Component {
        RecordFormDialog {
            objectName: "clientForm"
            icon: "building"
            heading: nou ? "Client nou" : "Editează client"
            submitText: nou ? "Adaugă" : "Salvează"
            contentWidthLimit: 500

            ScrollView {
                id: scroll
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitHeight: fields.implicitHeight
                contentWidth: availableWidth

                ColumnLayout {
                    id: fields
                    width: scroll.availableWidth
                    spacing: 8

                    LabeledField { cheie: "denumire"; label: "Denumire *" }
                    RowLayout {
                        spacing: 12
                        LabeledField { cheie: "cif"; label: "CIF/CUI" }
                        LabeledField { cheie: "reg_com"; label: "Reg. comerț" }
                    }
                    LabeledField { cheie: "cod_client"; label: "Cod client" }
                    LabeledField { cheie: "adresa"; label: "Adresa"; lines: 2 }
                    RowLayout {
                        spacing: 12
                        LabeledField { cheie: "localitate"; label: "Localitate" }
                        LabeledField { cheie: "judet"; label: "Județ" }
                    }
                    LabeledField { cheie: "tara"; label: "Țara" }
                    RowLayout {
                        spacing: 12
                        LabeledField { cheie: "nume_contact"; label: "Persoană contact" }
                        LabeledField { cheie: "telefon"; label: "Telefon" }
                    }
                    LabeledField { cheie: "email"; label: "Email" }
                    RowLayout {
                        spacing: 12
                        LabeledField { cheie: "banca"; label: "Banca" }
                        LabeledField { cheie: "iban"; label: "IBAN" }
                    }
                    LabeledField { cheie: "note"; label: "Note"; lines: 2 }
                }
            }
        }
    }
}
