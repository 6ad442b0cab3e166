import QtQuick
import Scrivela

DocumentDetailPage {
    id: page
    objectName: "adresaDetail"
    property var adresa: ({})
    detail: AdresaDetailScreenState { record: page.adresa }
}
