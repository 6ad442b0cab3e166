import QtQuick
import Scrivela

DocumentDetailPage {
    id: page
    objectName: "pvDetail"
    property var pv: ({})
    detail: ProcesVerbalDetailScreenState { record: page.pv }
}
