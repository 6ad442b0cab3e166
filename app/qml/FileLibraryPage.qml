import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Scrivela

// The page of a screen of stored files: the search row (where the screen searches), the chip
// strip, the tiles (in sections where the state groups them, each section folding), the empty
// view and the floating button. The state does the rest. Ctrl+F goes to the search field and
// Ctrl+N does what the floating button does; Tab reaches the tiles as one stop, and the arrows
// walk the tiles and the section headers (Enter or Space folds a section).
Page {
    id: page
    required property FileLibraryState fileState
    property string searchHint
    property string emptyIcon: "folderOpen"
    property string emptyText
    property string emptyDetail
    property string emptyButtonText
    property string fabText
    property string fabIcon: "plus"
    property color fabColor: Theme.indigo
    property bool fabVisible: true
    // The strip's leading filter (my documents' period chip); null without one.
    property Component leadingFilter: null
    // Pulling the list down reloads it; its scroll position survives reloads.
    property bool pullToRefresh: false
    property bool keepScroll: false

    readonly property bool searchable: searchHint !== ""
    readonly property bool loading: fileState.model.loading
    property var collapsed: ({})

    Component.onCompleted: fileState._incarca()

    function toggleSection(key) {
        const changed = Object.assign({}, collapsed)
        changed[key] = !changed[key]
        collapsed = changed
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            visible: page.searchable
            spacing: 8
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.bottomMargin: 8
            SearchField {
                id: search
                placeholderText: page.searchHint
                Layout.fillWidth: true
                onAccepted: page.fileState._cauta(text)
                onCleared: page.fileState._cauta("")
            }
            RoundButton {
                objectName: "refreshButton"
                implicitWidth: 48
                implicitHeight: 48
                Material.background: Theme.indigo50
                contentItem: Icon { name: "refresh"; color: Theme.indigo }
                ToolTip.visible: hovered
                ToolTip.text: "Reîncarcă"
                Accessible.name: "Reîncarcă"
                Accessible.onPressAction: clicked()
                onClicked: page.fileState._incarca()
            }
        }

        Flickable {
            objectName: "chipStrip"
            visible: page.fileState.chips.length > 0 || page.leadingFilter !== null
            Layout.fillWidth: true
            implicitHeight: 44
            contentWidth: strip.implicitWidth + 32
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            RowLayout {
                id: strip
                x: 16
                height: parent.height
                spacing: 8
                Loader {
                    active: page.leadingFilter !== null
                    visible: active
                    sourceComponent: page.leadingFilter
                }
                Rectangle {
                    visible: page.leadingFilter !== null
                    implicitWidth: 1
                    implicitHeight: 24
                    color: Theme.lightGrey
                }
                Repeater {
                    model: page.fileState.chips
                    delegate: FilterChip {
                        required property var modelData
                        objectName: "chip_" + (modelData.key || "toate")
                        selected: modelData.selected
                        text: modelData.label
                        onClicked: page.fileState._alegeTip(modelData.key)
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.lightGrey
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "loadingIndicator"
                anchors.centerIn: parent
                visible: page.loading
                running: page.loading
            }

            ColumnLayout {
                objectName: "emptyView"
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 420)
                visible: !page.loading && page.fileState.model.count === 0
                spacing: 8
                Icon {
                    name: page.emptyIcon
                    size: 64
                    color: Theme.lightGrey
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    objectName: "emptyText"
                    text: page.emptyText
                    font.pointSize: 14
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    visible: page.emptyDetail !== ""
                    text: page.emptyDetail
                    color: Theme.grey
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "emptyButton"
                    visible: page.emptyButtonText !== ""
                    text: page.emptyButtonText
                    highlighted: true
                    font.capitalization: Font.MixedCase
                    Material.accent: page.fabColor
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    Layout.alignment: Qt.AlignHCenter
                    onClicked: page.fileState._nou()
                }
            }

            CardList {
                id: list
                objectName: "tiles"
                anchors.fill: parent
                visible: !page.loading && count > 0
                model: page.fileState.model
                clip: true
                topMargin: 12
                // Room under the last tile for the floating button.
                bottomMargin: 88
                ScrollBar.vertical: ScrollBar {}
                onDragEnded: if (page.pullToRefresh && verticalOvershoot < -64) page.fileState._incarca()

                sectionOf: (row) => page.fileState.model.sectiuneAt(row)
                folded: (row) => page.collapsed[page.fileState.model.sectiuneAt(row)] === true

                section.property: "sectiune"
                section.delegate: FocusScope {
                    id: header
                    required property string section
                    readonly property var info: page.fileState.sectiuni[section]
                    width: ListView.view.width
                    height: info ? sectionRow.implicitHeight + 16 : 0
                    visible: info !== undefined
                    ItemDelegate {
                        id: sectionRow
                        objectName: "section_" + header.section
                        focus: true
                        // A stop while the keys have brought the list to it.
                        focusPolicy: activeFocus || (list.onHeader && list.sectionOf(list.currentIndex) === header.section)
                                     ? Qt.StrongFocus : Qt.NoFocus
                        Keys.onPressed: (event) => {
                            if (KeyMap.matches(event, "open")) {
                                event.accepted = true
                                clicked()
                            }
                        }
                        x: 16
                        y: 8
                        width: parent.width - 32
                        Accessible.name: header.info ? header.info.titlu + ", " + header.info.subtitlu : ""
                        Accessible.onPressAction: clicked()
                        onClicked: page.toggleSection(header.section)
                        contentItem: RowLayout {
                            spacing: 16
                            Icon {
                                name: header.info ? header.info.icon : ""
                                color: header.info ? Theme.named(header.info.color) : Theme.grey
                            }
                            ColumnLayout {
                                spacing: 0
                                Layout.fillWidth: true
                                Label {
                                    objectName: "sectionTitle"
                                    text: header.info ? header.info.titlu : ""
                                    textFormat: Text.PlainText
                                    font.bold: true
                                    Layout.fillWidth: true
                                }
                                Label {
                                    objectName: "sectionSubtitle"
                                    text: header.info ? header.info.subtitlu : ""
                                    textFormat: Text.PlainText
                                    color: Theme.grey
                                    font.pointSize: 9
                                    Layout.fillWidth: true
                                }
                            }
                            Icon {
                                name: page.collapsed[header.section] ? "right" : "left"
                                rotation: page.collapsed[header.section] ? 90 : -90
                                color: Theme.grey
                            }
                        }
                    }
                }

                delegate: FocusScope {
                    id: slot
                    required property int index
                    required property var tile
                    required property string sectiune
                    readonly property bool folded: page.collapsed[sectiune] === true
                    width: ListView.view.width
                    height: folded ? 0 : fileTile.implicitHeight + 8
                    visible: !folded
                    FileTile {
                        id: fileTile
                        objectName: "tile"
                        focus: true
                        current: slot.ListView.isCurrentItem && !list.onHeader
                        x: 16
                        width: slot.width - 32
                        height: implicitHeight
                        tile: slot.tile
                        onActionRequested: (key) => page.fileState._actiune(slot.index, key)
                        onActivated: page.fileState._atinge(slot.index)
                    }
                }

                // A reload keeps the place the user scrolled to.
                property real keptY: 0
                Connections {
                    target: page.keepScroll ? page.fileState.model : null
                    function onModelAboutToBeReset() { list.keptY = list.contentY }
                    function onModelReset() { Qt.callLater(() => list.contentY = list.keptY) }
                }
            }
        }
    }

    Shortcut {
        sequences: KeyMap.sequences("search")
        enabled: page.visible && page.searchable
        onActivated: search.forceActiveFocus(Qt.ShortcutFocusReason)
    }
    Shortcut {
        sequences: KeyMap.sequences("add")
        enabled: page.visible && page.fabVisible
        onActivated: page.fileState._nou()
    }

    // The floating button: extended with its text, or round with the icon alone.
    Button {
        objectName: "fabButton"
        visible: page.fabVisible
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        height: 56
        width: page.fabText !== "" ? implicitWidth : 56
        highlighted: true
        Material.accent: page.fabColor
        text: page.fabText
        font.capitalization: Font.MixedCase
        leftPadding: page.fabText !== "" ? 52 : 0
        rightPadding: page.fabText !== "" ? 20 : 0
        contentItem: Label {
            text: page.fabText
            color: "white"
            font: parent.font
            verticalAlignment: Text.AlignVCenter
        }
        Icon {
            name: page.fabIcon
            color: "white"
            anchors.left: parent.left
            anchors.leftMargin: page.fabText !== "" ? 18 : 16
            anchors.verticalCenter: parent.verticalCenter
        }
        ToolTip.visible: hovered && page.fabText === ""
        ToolTip.text: "Adaugă"
        Accessible.name: page.fabText !== "" ? page.fabText : "Adaugă"
        Accessible.onPressAction: clicked()
        onClicked: page.fileState._nou()
    }
}
