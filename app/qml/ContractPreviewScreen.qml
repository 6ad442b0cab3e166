import QtQuick
import Scrivela

DocumentPreviewPage {
    id: page
    objectName: "contractPreview"
    property var contract: ({})
    property var module: []
    property var client: null
    preview: ContractPreviewScreenState { record: page.contract; moduleAtasate: page.module; client: page.client }
}
