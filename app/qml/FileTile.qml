import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Scrivela

// One stored file of a file screen, as its state describes it: the extension in a tinted
// circle (or a compact chip), the title with an optional status badge, the lines under it,
// the action buttons and the overflow menu. Its menu (the Menu key) names the badge's action,
// the buttons and the overflow entries.
Card {
    id: tile
    required property var tile
    signal actionRequested(string key)

    implicitHeight: row.implicitHeight + 20
    radius: 12
    color: tile.hovered ? Theme.veryLightGrey : "white"
    border.color: Theme.lightGrey
    openable: true
    actions: {
        const all = []
        const badge = tile.tile.badge
        if (badge)
            all.push({ text: badge.text + ", " + badge.tooltip, run: () => tile.actionRequested(badge.action) })
        for (const action of tile.tile.butoane.concat(tile.tile.meniu))
            all.push({ text: action.text, enabled: action.enabled, run: () => tile.actionRequested(action.key) })
        return all
    }

    Accessible.role: Accessible.Button
    Accessible.name: tile.tile.titlu
    Accessible.onPressAction: tile.activated()

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 16

        Rectangle {
            visible: !tile.tile.insignaChip
            implicitWidth: 44
            implicitHeight: 44
            radius: 22
            readonly property color tone: Theme.named(tile.tile.color)
            color: Qt.rgba(tone.r, tone.g, tone.b, 0.15)
            Label {
                anchors.centerIn: parent
                text: tile.tile.insigna
                textFormat: Text.PlainText
                font.bold: true
                font.pointSize: 8
                color: Theme.named(tile.tile.color)
                Accessible.ignored: true
            }
        }
        Rectangle {
            visible: tile.tile.insignaChip
            implicitWidth: chipText.implicitWidth + 16
            implicitHeight: 24
            radius: 6
            color: Theme.indigo50
            Label {
                id: chipText
                anchors.centerIn: parent
                text: tile.tile.insigna
                textFormat: Text.PlainText
                font.pointSize: 8
                color: Theme.indigo
            }
        }

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            Layout.minimumWidth: 80
            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                Label {
                    objectName: "tileTitle"
                    text: tile.tile.titlu
                    textFormat: Text.PlainText
                    font.weight: Font.Medium
                    font.pointSize: 11
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                // The status badge; a tap on it runs its action.
                Button {
                    id: badgeButton
                    readonly property var badge: tile.tile.badge
                    objectName: "tileBadge"
                    focusPolicy: tile.buttonFocus
                    visible: badge !== undefined
                    flat: true
                    padding: 0
                    leftPadding: 26
                    rightPadding: 8
                    implicitHeight: 24
                    text: badge ? badge.text : ""
                    font.pointSize: 8
                    font.capitalization: Font.MixedCase
                    Material.foreground: badge ? Theme.named(badge.color) : Theme.grey
                    ToolTip.visible: hovered
                    ToolTip.text: badge ? badge.tooltip : ""
                    Accessible.name: badge ? badge.text + ", " + badge.tooltip : ""
                    Accessible.onPressAction: clicked()
                    background: Rectangle { radius: 12; color: Theme.tint(badgeButton.badge ? badgeButton.badge.color : "grey") }
                    Icon {
                        name: badgeButton.badge ? badgeButton.badge.icon : ""
                        size: 14
                        color: badgeButton.badge ? Theme.named(badgeButton.badge.color) : Theme.grey
                        anchors.left: parent.left
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    onClicked: tile.actionRequested(badge.action)
                }
            }
            Label {
                objectName: "tileDescription"
                visible: tile.tile.descriere !== ""
                text: tile.tile.descriere
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            Repeater {
                model: tile.tile.linii
                delegate: RowLayout {
                    id: line
                    required property var modelData
                    spacing: 8
                    Layout.fillWidth: true
                    Repeater {
                        model: line.modelData
                        delegate: RowLayout {
                            id: segment
                            required property var modelData
                            required property int index
                            // The last piece takes the room left and is cut with an ellipsis.
                            readonly property bool last: index === line.modelData.length - 1
                            readonly property color tone: modelData.color ? Theme.named(modelData.color) : Theme.grey
                            spacing: 2
                            Layout.fillWidth: last
                            Icon {
                                visible: !!segment.modelData.icon
                                name: segment.modelData.icon || ""
                                size: 14
                                color: segment.tone
                            }
                            Rectangle {
                                visible: segment.modelData.chip
                                implicitWidth: chipLabel.implicitWidth + 12
                                implicitHeight: 20
                                radius: 6
                                color: Theme.veryLightGrey
                                border.color: Theme.lightGrey
                                Label { id: chipLabel; anchors.centerIn: parent; text: segment.modelData.text; font.pointSize: 8 }
                            }
                            Label {
                                objectName: "tileLine"
                                visible: !segment.modelData.chip
                                text: segment.modelData.text
                                textFormat: Text.PlainText
                                color: segment.modelData.color ? segment.tone : Theme.grey
                                font.pointSize: 9
                                elide: Text.ElideRight
                                Layout.fillWidth: segment.last
                            }
                        }
                    }
                }
            }
        }

        Repeater {
            model: tile.tile.butoane
            delegate: ToolButton {
                required property var modelData
                objectName: "tileAction_" + modelData.key
                focusPolicy: tile.buttonFocus
                contentItem: Icon {
                    name: parent.modelData.icon
                    color: parent.modelData.color ? Theme.named(parent.modelData.color) : Theme.grey
                }
                ToolTip.visible: hovered
                ToolTip.text: modelData.text
                // An icon that does nothing still says something (already in the library), so
                // it stays enabled for its tooltip.
                Accessible.name: modelData.text
                Accessible.onPressAction: clicked()
                onClicked: if (modelData.enabled) tile.actionRequested(modelData.key)
            }
        }
        ToolButton {
            objectName: "tileMenu"
            focusPolicy: tile.buttonFocus
            visible: tile.tile.meniu.length > 0
            contentItem: Icon { name: "more"; color: Theme.grey }
            ToolTip.visible: hovered
            ToolTip.text: "Mai multe"
            Accessible.name: "Mai multe"
            Accessible.onPressAction: clicked()
            onClicked: menu.open()
            Menu {
                id: menu
                y: parent.height
                Repeater {
                    model: tile.tile.meniu
                    delegate: MenuItem {
                        required property var modelData
                        objectName: "tileMenu_" + modelData.key
                        enabled: modelData.enabled
                        text: modelData.detail ? modelData.text + "\n" + modelData.detail : modelData.text
                        Material.foreground: modelData.color === "red" ? Theme.red : "#212121"
                        Accessible.name: modelData.text
                        Accessible.onPressAction: triggered()
                        onTriggered: tile.actionRequested(modelData.key)
                    }
                }
            }
        }
    }
}
