import QtQuick
import QtQuick.Shapes

// An outlined document: a page with a folded corner and three text lines.
Item {
    id: icon
    property color color: "#3F51B5"
    readonly property real stroke: Math.max(2, height / 16)
    readonly property real fold: width * 0.3

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: icon.color
            strokeWidth: icon.stroke
            fillColor: "transparent"
            joinStyle: ShapePath.RoundJoin
            startX: icon.stroke / 2; startY: icon.stroke / 2
            PathLine { x: icon.width - icon.fold; y: icon.stroke / 2 }
            PathLine { x: icon.width - icon.stroke / 2; y: icon.fold }
            PathLine { x: icon.width - icon.stroke / 2; y: icon.height - icon.stroke / 2 }
            PathLine { x: icon.stroke / 2; y: icon.height - icon.stroke / 2 }
            PathLine { x: icon.stroke / 2; y: icon.stroke / 2 }
            PathMove { x: icon.width - icon.fold; y: icon.stroke / 2 }
            PathLine { x: icon.width - icon.fold; y: icon.fold }
            PathLine { x: icon.width - icon.stroke / 2; y: icon.fold }
        }
    }
    Repeater {
        model: 3
        Rectangle {
            x: icon.width * 0.22
            y: icon.height * (0.5 + index * 0.14)
            width: icon.width * 0.56
            height: icon.stroke
            radius: height / 2
            color: icon.color
        }
    }
}
