import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Scrivela

// The detail page of a contract, PV or letter: its data, its attached modules (attach,
// detach, drag to reorder) and, for a contract, its attached documents. The title bar opens the
// preview and the form. Ctrl+Tab and Ctrl+Shift+Tab switch the tabs; a focused module card
// moves with Ctrl+Up and Ctrl+Down and asks to be removed on Delete.
PageFrame {
    id: page
    required property DocumentDetailState detail

    titlu: detail.titlu
    Component.onCompleted: {
        detail.pagina = page.pagina
        detail._incarcaTot()
    }

    // The keys change the attached modules only over a list the server confirmed; a change made
    // while another is on its way waits for it (the state runs them one after another).
    readonly property bool canChangeModules: detail.moduleIncarcate

    // Moves a module one place up or down as a drop there does, the focus going with it. A move
    // asked for while an earlier change is on its way waits for it, as dragging does: only then
    // does the list show where the focused module really is.
    property var waitingMoves: []
    function moveModule(from, by) {
        if (detail.moduleOcupat) {
            waitingMoves.push(by)
            return
        }
        const to = from + by
        if (!canChangeModules || to < 0 || to >= moduleList.count)
            return
        detail._reordoneazaModule(from, by > 0 ? to + 1 : to)
        moduleList.focusRow(to)
    }
    Connections {
        target: page.detail
        function onModuleOcupatChanged() {
            if (!page.detail.moduleOcupat && page.waitingMoves.length > 0)
                page.moveModule(moduleList.currentIndex, page.waitingMoves.shift())
        }
    }

    Shortcut {
        sequences: KeyMap.sequences("nextTab")
        enabled: page.onView
        onActivated: tabs.currentIndex = (tabs.currentIndex + 1) % tabs.count
    }
    Shortcut {
        sequences: KeyMap.sequences("previousTab")
        enabled: page.onView
        onActivated: tabs.currentIndex = (tabs.currentIndex + tabs.count - 1) % tabs.count
    }

    actions: [
        ToolButton {
            objectName: "previewButton"
            contentItem: Icon { name: "eye"; color: "white" }
            ToolTip.visible: hovered
            ToolTip.text: page.detail.tooltipPrevizualizare
            Accessible.name: page.detail.tooltipPrevizualizare
            Accessible.onPressAction: clicked()
            onClicked: page.detail._previzualizeaza()
        },
        ToolButton {
            objectName: "editButton"
            contentItem: Icon { name: "edit"; color: "white" }
            ToolTip.visible: hovered
            ToolTip.text: "Editează"
            Accessible.name: "Editează"
            Accessible.onPressAction: clicked()
            onClicked: page.detail._editeaza()
        }
    ]

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabBar {
            id: tabs
            objectName: "detailTabs"
            Layout.fillWidth: true
            Material.background: Theme.indigo
            Material.foreground: "white"
            Material.accent: "white"
            Repeater {
                model: page.detail.cuDocumente ? ["Detalii", "Module", "Documente"] : ["Detalii", "Module"]
                TabButton {
                    required property string modelData
                    objectName: "tab_" + modelData
                    text: modelData
                    Accessible.name: modelData
                }
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex

            // Detalii
            ListView {
                objectName: "detailRows"
                clip: true
                topMargin: 16
                bottomMargin: 16
                model: page.detail.randuri
                delegate: RowLayout {
                    required property var modelData
                    x: 24
                    width: ListView.view.width - 48
                    spacing: 8
                    Label {
                        Layout.preferredWidth: 180
                        Layout.alignment: Qt.AlignTop
                        text: modelData.eticheta
                        color: Theme.grey
                        font.bold: true
                        topPadding: 6
                        bottomPadding: 6
                    }
                    Label {
                        objectName: "valoare_" + modelData.eticheta
                        Layout.fillWidth: true
                        text: modelData.valoare
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        topPadding: 6
                        bottomPadding: 6
                    }
                }
            }

            // Module
            ColumnLayout {
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 16
                    Layout.bottomMargin: 0
                    ActionButton {
                        objectName: "addModuleButton"
                        text: "Adaugă modul"
                        // Attaching sends the whole list: only over one the server answered.
                        enabled: !page.detail.moduleLoading && page.detail.moduleIncarcate
                        onClicked: page.detail._adaugaModul()
                    }
                    // Anchored, not laid out: a row laid out while its tab was hidden does not
                    // place a label that changes later (Qt 6.4).
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: moduleCount.implicitHeight
                        Label {
                            id: moduleCount
                            objectName: "moduleCount"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: moduleList.visible && moduleList.count > 0
                            text: moduleList.count + " module"
                            color: Theme.grey
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: page.detail.moduleLoading && (moduleList.count === 0 || !moduleList.visible)
                        running: visible
                    }
                    ColumnLayout {
                        objectName: "moduleLoadError"
                        anchors.centerIn: parent
                        width: Math.min(parent.width - 48, 480)
                        visible: !page.detail.moduleLoading && page.detail.moduleEroare !== ""
                        spacing: 12
                        Label {
                            objectName: "moduleErrorText"
                            Layout.fillWidth: true
                            text: page.detail.moduleEroare
                            textFormat: Text.PlainText
                            color: Theme.red
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                        }
                        Button {
                            objectName: "retryModules"
                            Layout.alignment: Qt.AlignHCenter
                            text: "Reîncearcă"
                            Accessible.name: text
                            Accessible.onPressAction: clicked()
                            onClicked: page.detail._incarcaModule()
                        }
                    }
                    Label {
                        objectName: "noModules"
                        anchors.centerIn: parent
                        visible: !page.detail.moduleLoading && page.detail.moduleEroare === "" && moduleList.count === 0
                        text: page.detail.textFaraModule
                        horizontalAlignment: Text.AlignHCenter
                        color: Theme.grey
                    }
                    CardList {
                        id: moduleList
                        objectName: "moduleList"
                        anchors.fill: parent
                        // A list the last load could not confirm is not shown as the document's.
                        visible: page.detail.moduleEroare === ""
                        clip: true
                        spacing: 8
                        bottomMargin: 16
                        model: page.detail.module
                        delegate: FocusScope {
                            id: slot
                            required property var modelData
                            required property int index
                            width: ListView.view.width
                            height: moduleCard.height
                            z: moduleDrag.drag.active ? 10 : 0

                            Card {
                                id: moduleCard
                                objectName: "modul_" + slot.index
                                property bool expanded: false
                                focus: true
                                current: slot.ListView.isCurrentItem
                                openable: true
                                actions: [{ text: "Elimină", run: () => page.detail._stergeModul(slot.index),
                                            enabled: page.canChangeModules }]
                                x: 16
                                width: slot.width - 32
                                height: cardColumn.implicitHeight + 16
                                radius: 8
                                color: "white"
                                border.color: Theme.lightGrey
                                Accessible.role: Accessible.Button
                                Accessible.name: slot.modelData.titlu
                                Accessible.onPressAction: activated()
                                onActivated: expanded = !expanded
                                Keys.onPressed: (event) => {
                                    const by = KeyMap.matches(event, "moveUp") ? -1 : KeyMap.matches(event, "moveDown") ? 1 : 0
                                    if (by !== 0) {
                                        event.accepted = true
                                        page.moveModule(slot.index, by)
                                    } else if (KeyMap.matches(event, "remove")) {
                                        event.accepted = true
                                        if (page.canChangeModules)
                                            page.detail.eliminaConfirmat(slot.index)
                                    }
                                }
                                ColumnLayout {
                                    id: cardColumn
                                    x: 12
                                    y: 8
                                    width: parent.width - 24
                                    spacing: 8
                                    RowLayout {
                                        spacing: 12
                                        Rectangle {
                                            implicitWidth: 32
                                            implicitHeight: 32
                                            radius: 16
                                            color: Theme.indigo50
                                            Label { anchors.centerIn: parent; text: slot.index + 1; color: Theme.indigo; font.bold: true }
                                        }
                                        Label {
                                            Layout.fillWidth: true
                                            text: slot.modelData.titlu
                                            textFormat: Text.PlainText
                                            font.bold: true
                                            wrapMode: Text.Wrap
                                        }
                                        Icon {
                                            id: handle
                                            objectName: "dragHandle"
                                            name: "dragHandle"
                                            color: Theme.grey
                                        }
                                    }
                                    Label {
                                        objectName: "moduleText"
                                        visible: moduleCard.expanded
                                        Layout.fillWidth: true
                                        text: slot.modelData.continut
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        font.pointSize: 13
                                        lineHeight: 1.5
                                    }
                                    Button {
                                        id: removeModule
                                        objectName: "removeModule"
                                        focusPolicy: moduleCard.buttonFocus
                                        visible: moduleCard.expanded
                                        Layout.alignment: Qt.AlignRight
                                        flat: true
                                        text: "Elimină"
                                        Accessible.name: text
                                        Accessible.onPressAction: clicked()
                                        Material.foreground: Theme.red
                                        enabled: !page.detail.moduleOcupat && page.detail.moduleIncarcate
                                        contentItem: RowLayout {
                                            spacing: 6
                                            opacity: removeModule.enabled ? 1 : 0.38
                                            Icon { name: "delete"; color: removeModule.Material.foreground; size: 20 }
                                            Label { text: removeModule.text; color: removeModule.Material.foreground; font.bold: true }
                                        }
                                        onClicked: page.detail._stergeModul(slot.index)
                                    }
                                }
                            }

                            // Dragging a module by its handle; on the drop it takes the place of
                            // the module under its middle.
                            MouseArea {
                                id: moduleDrag
                                objectName: "dragArea"
                                parent: handle
                                anchors.fill: parent
                                anchors.margins: -8
                                enabled: !page.detail.moduleOcupat && page.detail.moduleIncarcate
                                cursorShape: Qt.SizeVerCursor
                                preventStealing: true
                                drag.target: moduleCard
                                drag.axis: Drag.YAxis
                                drag.onActiveChanged: {
                                    if (drag.active)
                                        return
                                    const middle = moduleCard.mapToItem(moduleList.contentItem, 0, moduleCard.height / 2).y
                                    let target = moduleList.indexAt(moduleList.width / 2, middle)
                                    if (target < 0)
                                        target = moduleList.indexAt(moduleList.width / 2, middle + moduleList.spacing)
                                    if (target < 0)
                                        target = middle < 0 ? 0 : moduleList.count - 1
                                    const from = slot.index
                                    moduleCard.y = 0
                                    page.detail._reordoneazaModule(from, target > from ? target + 1 : target)
                                }
                            }
                        }
                    }
                }
            }

            // Documente
            Loader {
                active: page.detail.cuDocumente
                sourceComponent: ColumnLayout {
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.margins: 16
                        Layout.bottomMargin: 0
                        ActionButton {
                            objectName: "addDocumentButton"
                            text: "Adaugă document"
                            onClicked: page.detail._adaugaDocument()
                        }
                        Item { Layout.fillWidth: true }
                        Label {
                            objectName: "documentCount"
                            visible: documentList.count > 0
                            text: documentList.count + " documente"
                            color: Theme.grey
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        BusyIndicator {
                            anchors.centerIn: parent
                            visible: page.detail.documenteLoading
                            running: visible
                        }
                        Label {
                            objectName: "noDocuments"
                            anchors.centerIn: parent
                            visible: !page.detail.documenteLoading && documentList.count === 0
                            text: "Niciun document conex"
                            color: Theme.grey
                        }
                        CardList {
                            id: documentList
                            objectName: "documentList"
                            anchors.fill: parent
                            visible: !page.detail.documenteLoading
                            clip: true
                            spacing: 8
                            model: page.detail.documente
                            delegate: Card {
                                id: documentCard
                                required property var modelData
                                required property int index
                                objectName: "document_" + index
                                current: ListView.isCurrentItem
                                actions: [{ text: "Șterge", run: () => page.detail._stergeDocument(documentCard.index) }]
                                x: 16
                                width: ListView.view.width - 32
                                height: documentRow.implicitHeight + 16
                                radius: 8
                                border.color: Theme.lightGrey
                                Accessible.role: Accessible.ListItem
                                Accessible.name: modelData.titlu
                                Accessible.description: modelData.subtitlu
                                RowLayout {
                                    id: documentRow
                                    x: 12
                                    y: 8
                                    width: parent.width - 20
                                    spacing: 12
                                    Icon { name: documentCard.modelData.icon; color: Theme.indigo }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        Label { text: documentCard.modelData.titlu; textFormat: Text.PlainText; font.bold: true; Layout.fillWidth: true; elide: Text.ElideRight }
                                        Label { text: documentCard.modelData.subtitlu; textFormat: Text.PlainText; color: Theme.grey; Layout.fillWidth: true; elide: Text.ElideRight }
                                    }
                                    Rectangle {
                                        implicitWidth: chipLabel.implicitWidth + 16
                                        implicitHeight: chipLabel.implicitHeight + 6
                                        radius: height / 2
                                        color: documentCard.modelData.finalizat ? "#C8E6C9" : "#FFE0B2"
                                        Label {
                                            id: chipLabel
                                            anchors.centerIn: parent
                                            text: documentCard.modelData.finalizat ? "Finalizat" : "Ciornă"
                                            font.pointSize: 11
                                        }
                                    }
                                    ToolButton {
                                        objectName: "deleteDocument"
                                        focusPolicy: documentCard.buttonFocus
                                        contentItem: Icon { name: "delete"; color: Theme.red }
                                        ToolTip.visible: hovered
                                        ToolTip.text: "Șterge"
                                        Accessible.name: "Șterge " + documentCard.modelData.titlu
                                        Accessible.onPressAction: clicked()
                                        onClicked: page.detail._stergeDocument(documentCard.index)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
