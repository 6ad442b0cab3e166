import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivela

// One record of a list screen: a round avatar (an icon, or a badge with a number), the title in
// bold with an optional small badge after it, the lines under it, and the card's buttons: edit,
// duplicate, delete, the status chip and the drag handle, each where the screen has it. Its
// menu (the Menu key) names the same buttons.
Card {
    id: card
    property string titlu
    property string detaliu
    property bool areDetaliu
    property string insigna
    property string icon
    property bool editable: true
    property bool deletable
    property string deleteTooltip: "Șterge"
    property bool reorderable
    // A register's document: the status chip and its colour name, the badge after the title,
    // the amber warning badge beside it and the duplicate button's tooltip (no button without one).
    property string stare
    property string culoare
    property string eticheta
    property string avertizare
    property string duplicare
    // The drag handle, for the list to follow; null without one.
    readonly property Item dragHandle: reorderable ? handle : null
    readonly property color accent: culoare !== "" ? Theme.statusColor(culoare) : Theme.indigo
    signal editRequested()
    signal deleteRequested()
    signal duplicateRequested()

    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: card.hovered && card.openable ? Theme.veryLightGrey : "white"
    border.color: Theme.lightGrey
    actions: {
        const shown = []
        if (card.editable)
            shown.push({ text: "Editează", run: () => card.editRequested() })
        if (card.duplicare !== "")
            shown.push({ text: card.duplicare, run: () => card.duplicateRequested() })
        if (card.deletable)
            shown.push({ text: card.deleteTooltip, run: () => card.deleteRequested() })
        return shown
    }

    Accessible.role: card.openable ? Accessible.Button : Accessible.ListItem
    Accessible.name: card.titlu
    Accessible.description: card.avertizare !== "" ? card.avertizare + "\n" + card.detaliu : card.detaliu
    Accessible.onPressAction: if (card.openable) card.activated()

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 16

        Rectangle {
            objectName: "avatar"
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            // The status colour at alpha 40 of 255 behind it, for a register's document.
            color: card.culoare !== "" ? Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 40 / 255) : Theme.indigo50
            Icon {
                anchors.centerIn: parent
                visible: card.insigna === ""
                name: card.icon
                color: card.accent
            }
            Label {
                objectName: "badge"
                anchors.centerIn: parent
                visible: card.insigna !== ""
                text: card.insigna
                textFormat: Text.PlainText
                font.bold: true
                color: Theme.indigo
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    id: title
                    objectName: "cardTitle"
                    // As wide as its text where it fits, so that the badge follows it closely.
                    Layout.fillWidth: true
                    Layout.maximumWidth: titleMetrics.advanceWidth + 2
                    text: card.titlu
                    textFormat: Text.PlainText
                    font.bold: true
                    elide: Text.ElideRight
                    TextMetrics { id: titleMetrics; font: title.font; text: card.titlu }
                }
                Rectangle {
                    objectName: "monthBadge"
                    visible: card.eticheta !== ""
                    radius: 4
                    color: Theme.lightBlue
                    implicitWidth: monthText.implicitWidth + 12
                    implicitHeight: monthText.implicitHeight + 4
                    Label {
                        id: monthText
                        anchors.centerIn: parent
                        text: card.eticheta
                        font.bold: true
                        font.pixelSize: 11
                        color: Theme.indigo
                    }
                }
                Rectangle {
                    objectName: "warningBadge"
                    visible: card.avertizare !== ""
                    radius: 4
                    color: Theme.amber
                    implicitWidth: warningText.implicitWidth + 12
                    implicitHeight: warningText.implicitHeight + 4
                    Label {
                        id: warningText
                        anchors.centerIn: parent
                        text: card.avertizare
                        font.bold: true
                        font.pixelSize: 11
                        color: Qt.rgba(0, 0, 0, 0.87)
                    }
                }
                Item { Layout.fillWidth: true }
            }
            Label {
                objectName: "cardDetail"
                Layout.fillWidth: true
                visible: card.areDetaliu
                text: card.detaliu
                textFormat: Text.PlainText
                color: Theme.grey
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        ToolButton {
            objectName: "editButton"
            focusPolicy: card.buttonFocus
            visible: card.editable
            contentItem: Icon { name: "edit"; color: Theme.grey }
            ToolTip.visible: hovered
            ToolTip.text: "Editează"
            Accessible.name: "Editează"
            Accessible.onPressAction: clicked()
            onClicked: card.editRequested()
        }
        ToolButton {
            objectName: "duplicateButton"
            focusPolicy: card.buttonFocus
            visible: card.duplicare !== ""
            contentItem: Icon { name: "copy"; color: Theme.indigo }
            ToolTip.visible: hovered
            ToolTip.text: card.duplicare
            Accessible.name: card.duplicare
            Accessible.onPressAction: clicked()
            onClicked: card.duplicateRequested()
        }
        ToolButton {
            objectName: "deleteButton"
            focusPolicy: card.buttonFocus
            visible: card.deletable
            contentItem: Icon { name: "delete"; color: Theme.red }
            ToolTip.visible: hovered
            ToolTip.text: card.deleteTooltip
            Accessible.name: card.deleteTooltip
            Accessible.onPressAction: clicked()
            onClicked: card.deleteRequested()
        }
        Rectangle {
            objectName: "statusChip"
            visible: card.stare !== ""
            radius: 8
            color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 25 / 255)
            implicitWidth: statusText.implicitWidth + 16
            implicitHeight: statusText.implicitHeight + 8
            Layout.rightMargin: 8
            Label {
                id: statusText
                anchors.centerIn: parent
                text: card.stare
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: card.accent
            }
        }
        Icon {
            id: handle
            objectName: "dragHandle"
            visible: card.reorderable
            name: "dragHandle"
            color: Theme.grey
            Layout.rightMargin: 8
        }
    }
}
