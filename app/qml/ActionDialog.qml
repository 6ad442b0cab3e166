import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Scrivela

// A question answered by one of several actions: a title row with its icon, a text (bold
// labels and line breaks allowed), and the actions in order: plain, outlined or filled.
// Dismissing it answers nothing.
Dialog {
    id: dialog
    property string icon
    property string iconColor: "indigo"
    property string text
    property int textWidth: 400
    property var actions: []
    property bool answered: false
    signal decided(var position) // undefined when dismissed

    objectName: "actionDialog"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(Overlay.overlay ? Overlay.overlay.width - 32 : textWidth, textWidth + leftPadding + rightPadding)
    height: Math.min(implicitHeight, Overlay.overlay ? Overlay.overlay.height - 32 : implicitHeight)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    focus: true

    function answer(position) {
        answered = true
        decided(position)
        close()
    }

    header: RowLayout {
        spacing: 12
        Item { implicitWidth: 12 }
        Icon {
            visible: dialog.icon !== ""
            name: dialog.icon
            color: Theme.named(dialog.iconColor, Theme.indigo)
            Layout.topMargin: 20
        }
        Label {
            objectName: "actionTitle"
            text: dialog.title
            textFormat: Text.PlainText
            font.pointSize: 16
            font.bold: true
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.topMargin: 20
            Layout.rightMargin: 24
        }
    }

    contentItem: Flickable {
        implicitHeight: body.implicitHeight
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Label {
            id: body
            objectName: "actionText"
            width: parent.width
            text: dialog.text
            textFormat: Text.StyledText
            wrapMode: Text.Wrap
        }
    }

    footer: Flow {
        spacing: 8
        leftPadding: 16
        rightPadding: 16
        bottomPadding: 12
        layoutDirection: Qt.RightToLeft
        // Laid out from the right, so the last action (the filled one) ends the row.
        Repeater {
            id: actionButtons
            model: dialog.actions.length
            delegate: Button {
                required property int index
                readonly property var entry: dialog.actions[dialog.actions.length - 1 - index]
                objectName: "action_" + (dialog.actions.length - 1 - index)
                // Made from the last action to the first; Tab still goes in reading order.
                KeyNavigation.tab: index > 0 ? actionButtons.itemAt(index - 1) : null
                KeyNavigation.backtab: index + 1 < actionButtons.count ? actionButtons.itemAt(index + 1) : null
                text: entry.text
                font.capitalization: Font.MixedCase
                flat: entry.style === "text"
                highlighted: entry.style === "filled"
                Material.accent: Theme.indigo
                Accessible.name: text
                Accessible.onPressAction: clicked()
                leftPadding: entry.icon ? 40 : 16
                Icon {
                    visible: !!parent.entry.icon
                    name: parent.entry.icon || ""
                    size: 18
                    color: parent.entry.style === "filled" ? "white" : Theme.indigo
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                }
                // Drawn here for every style: a background of our own replaces Material's, so
                // the filled action needs its colour, or its white text vanishes on the dialog.
                background: Rectangle {
                    implicitHeight: 40
                    radius: 20
                    color: parent.entry.style === "filled" ? (parent.down ? Qt.darker(Theme.indigo, 1.2) : Theme.indigo)
                                                             : (parent.down || parent.hovered ? Theme.indigo50 : "transparent")
                    border.color: parent.entry.style === "outlined" ? Theme.lightGrey : "transparent"
                }
                onClicked: dialog.answer(dialog.actions.length - 1 - index)
            }
        }
    }

    onClosed: if (!answered) decided(undefined)
}
