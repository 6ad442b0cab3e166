import QtQuick
import Scrivela

// The stamp with the signature over it, each when applied and loaded; otherwise the space
// left for a hand signature.
Item {
    id: area
    required property DocumentPreviewState preview
    readonly property bool withSignature: preview.aplicaSemnatura && preview.semnaturaUrl !== ""
    readonly property bool withStamp: preview.aplicaStampila && preview.stampilaUrl !== ""
    implicitWidth: 200
    implicitHeight: withSignature || withStamp ? 100 : 40

    Image {
        objectName: "stampImage"
        visible: area.withStamp
        width: 85
        height: 85
        fillMode: Image.PreserveAspectFit
        source: area.withStamp ? area.preview.stampilaUrl : ""
        Accessible.ignored: true
    }
    Image {
        objectName: "signatureImage"
        visible: area.withSignature
        x: 30
        y: 18
        width: 100
        height: 50
        fillMode: Image.PreserveAspectFit
        source: area.withSignature ? area.preview.semnaturaUrl : ""
        Accessible.ignored: true
    }
}
