import QtQuick
import Scrivela

DocumentDetailPage {
    id: page
    objectName: "contractDetail"
    property var contract: ({})
    detail: ContractDetailScreenState { record: page.contract }
}
