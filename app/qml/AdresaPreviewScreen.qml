import QtQuick
import Scrivela

DocumentPreviewPage {
    id: page
    objectName: "adresaPreview"
    property var adresa: ({})
    property var module: []
    property var client: null
    preview: AdresaPreviewScreenState { record: page.adresa; moduleAtasate: page.module; client: page.client }
}
