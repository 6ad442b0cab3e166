import QtQuick
import Scrivela

DocumentPreviewPage {
    id: page
    objectName: "pvPreview"
    property var pv: ({})
    property var module: []
    property var client: null
    preview: ProcesVerbalPreviewScreenState { record: page.pv; moduleAtasate: page.module; client: page.client }
}
