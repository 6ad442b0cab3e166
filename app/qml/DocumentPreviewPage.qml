import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Scrivela

// A document as a page: its heading, one editable text per section and the signature block.
// The title bar carries the status chip, edit or save, PDF, Word, the signed PDF and the
// signature menu; edit, save, PDF and Word have their keys, named in its tooltip, which works wherever the focus is on the page.
PageFrame {
    id: page
    required property DocumentPreviewState preview
    readonly property bool letter: preview.tip === "adresa"
    readonly property bool editing: preview.modEditare

    titlu: preview.titlu
    interceptBack: true
    onBackRequested: preview._inapoi()
    Component.onCompleted: {
        preview.pagina = page.pagina
        preview._incarca()
    }

    // The buttons' keys, while this page is the one on view; a key whose button is hidden or
    // disabled does nothing, as the button would not.
    Repeater {
        model: [
            { action: "edit", button: editButton },
            { action: "save", button: saveButton },
            { action: "pdf", button: pdfButton },
            { action: "word", button: wordButton }
        ]
        Item {
            required property var modelData
            Shortcut {
                sequences: KeyMap.sequences(modelData.action)
                enabled: page.onView && modelData.button.visible && modelData.button.enabled
                onActivated: modelData.button.clicked()
            }
        }
    }

    actions: [
        Rectangle {
            objectName: "statusChip"
            visible: !page.preview.loading && page.preview.eroare === ""
            implicitWidth: chipText.implicitWidth + 16
            implicitHeight: chipText.implicitHeight + 8
            radius: height / 2
            color: chipText.text === "Salvat" ? Theme.green : Theme.orange
            Accessible.role: Accessible.StaticText
            Accessible.name: chipText.text
            Label {
                id: chipText
                anchors.centerIn: parent
                text: page.preview.eticheta
                color: "white"
                font.pointSize: 11
            }
        },
        ToolButton {
            id: editButton
            objectName: "editButton"
            visible: !page.preview.loading && page.preview.eroare === "" && !page.editing
            contentItem: Icon { name: "edit"; color: "white" }
            ToolTip.visible: hovered || visualFocus
            ToolTip.text: KeyMap.tooltip(page.preview.tooltipEditare, "edit")
            Accessible.name: page.preview.tooltipEditare
            Accessible.onPressAction: clicked()
            onClicked: page.preview._editeaza()
        },
        ToolButton {
            id: saveButton
            objectName: "saveButton"
            visible: !page.preview.loading && page.editing
            enabled: !page.preview.saving
            contentItem: Item {
                implicitWidth: 24
                implicitHeight: 24
                Icon { anchors.centerIn: parent; visible: !page.preview.saving; name: "save"; color: "white" }
                BusyIndicator {
                    anchors.fill: parent
                    visible: page.preview.saving
                    running: visible
                    Material.accent: "white"
                }
            }
            ToolTip.visible: hovered || visualFocus
            ToolTip.text: KeyMap.tooltip("Salvează conținutul", "save")
            Accessible.name: "Salvează conținutul"
            Accessible.onPressAction: clicked()
            onClicked: page.preview._salveaza()
        },
        ToolSeparator {},
        ToolButton {
            id: pdfButton
            objectName: "pdfButton"
            enabled: !page.preview.loading && page.preview.eroare === "" && !page.preview.exporting
            contentItem: Icon { name: "pdf"; color: "white" }
            ToolTip.visible: hovered || visualFocus
            ToolTip.text: KeyMap.tooltip("PDF", "pdf")
            Accessible.name: "PDF"
            Accessible.onPressAction: clicked()
            onClicked: page.preview._printeaza()
        },
        ToolButton {
            id: wordButton
            objectName: "wordButton"
            enabled: !page.preview.loading && page.preview.eroare === "" && !page.preview.exporting
            contentItem: Icon { name: "word"; color: "white" }
            ToolTip.visible: hovered || visualFocus
            ToolTip.text: KeyMap.tooltip("Word", "word")
            Accessible.name: "Word"
            Accessible.onPressAction: clicked()
            onClicked: page.preview._exportaWord()
        },
        ToolButton {
            id: signedPdfButton
            objectName: "signedPdfButton"
            enabled: !page.preview.loading && page.preview.eroare === "" && !page.preview.exporting
            contentItem: Icon { name: "verified"; color: "white" }
            ToolTip.visible: hovered || visualFocus
            ToolTip.text: "PDF semnat"
            Accessible.name: "PDF semnat digital"
            Accessible.onPressAction: clicked()
            onClicked: page.preview._exportaPdfSemnat()
        },
        ToolSeparator {},
        ToolButton {
            id: signatureButton
            objectName: "signatureButton"
            // Offered once the content is in: it brings the flags the menu flips.
            enabled: !page.preview.loading && page.preview.eroare === ""
            contentItem: Icon {
                name: "pen"
                color: page.preview.aplicaSemnatura || page.preview.aplicaStampila ? "#69F0AE" : "white"
            }
            ToolTip.visible: hovered
            ToolTip.text: "Semnătură & Ștampilă"
            Accessible.name: "Semnătură & Ștampilă"
            Accessible.onPressAction: clicked()
            onClicked: signatureMenu.open()
            Menu {
                id: signatureMenu
                objectName: "signatureMenu"
                y: signatureButton.height
                Repeater {
                    model: [
                        { label: "Aplică semnătura", value: "semnatura", on: page.preview.aplicaSemnatura },
                        { label: "Aplică ștampila", value: "stampila", on: page.preview.aplicaStampila }
                    ]
                    MenuItem {
                        required property var modelData
                        objectName: "menu_" + modelData.value
                        text: modelData.label
                        Accessible.name: modelData.label
                        Accessible.checkable: true
                        Accessible.checked: modelData.on
                        contentItem: RowLayout {
                            spacing: 12
                            Icon { name: modelData.on ? "checked" : "unchecked"; color: modelData.on ? Theme.green : Theme.grey }
                            Label { text: modelData.label; Layout.fillWidth: true }
                        }
                        onTriggered: page.preview.alegeSemnatura(modelData.value)
                    }
                }
            }
        }
    ]

    Rectangle {
        anchors.fill: parent
        color: Theme.veryLightGrey
    }

    // A long document takes a moment to write; the page stays usable meanwhile.
    ProgressBar {
        objectName: "exportProgress"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        z: 1
        visible: page.preview.exporting
        indeterminate: visible
        Material.accent: Theme.indigo
        Accessible.name: "Se scrie fișierul"
    }

    BusyIndicator {
        objectName: "previewLoading"
        anchors.centerIn: parent
        visible: page.preview.loading
        running: visible
    }

    ColumnLayout {
        objectName: "loadError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        visible: !page.preview.loading && page.preview.eroare !== ""
        spacing: 12
        Label {
            Layout.fillWidth: true
            text: page.preview.eroare
            textFormat: Text.PlainText
            color: Theme.red
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Button {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Reîncearcă"
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: page.preview._reincarcaContinut()
        }
    }

    ScrollView {
        id: scroll
        objectName: "previewScroll"
        anchors.fill: parent
        visible: !page.preview.loading && page.preview.eroare === ""
        contentWidth: availableWidth

        Item {
            width: scroll.availableWidth
            implicitHeight: sheet.height + 40

            ElevationShadow {
                objectName: "sheetShadow"
                x: sheet.x
                y: sheet.y
                width: sheet.width
                height: sheet.height
                elevation: 3
                radius: sheet.radius
            }

            Rectangle {
                id: sheet
                objectName: "sheet"
                x: (parent.width - width) / 2
                y: 20
                width: Math.min(parent.width - 40, 800)
                height: sheetColumn.implicitHeight + 80
                radius: 4
                color: "white"

                ColumnLayout {
                    id: sheetColumn
                    x: 40
                    y: 40
                    width: sheet.width - 80
                    spacing: 0

                    // Contracts and PVs: the title and the number line.
                    Label {
                        objectName: "pageHeading"
                        visible: !page.letter
                        Layout.fillWidth: true
                        text: page.preview.antet.titlu || ""
                        textFormat: Text.PlainText
                        font.pointSize: 22
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                    Label {
                        objectName: "numberLine"
                        visible: !page.letter
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        text: page.preview.antet.numar || ""
                        textFormat: Text.PlainText
                        font.pointSize: 15
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                    }
                    // Letters: the recipient, the number and date, the subject.
                    RowLayout {
                        visible: page.letter
                        Layout.fillWidth: true
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label { Layout.fillWidth: true; text: "Destinatar:"; font.pointSize: 11 }
                            Label {
                                objectName: "recipient"
                                Layout.fillWidth: true
                                text: page.preview.antet.destinatar || ""
                                textFormat: Text.PlainText
                                font.pointSize: 11
                                wrapMode: Text.Wrap
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: false
                            spacing: 2
                            Label { objectName: "letterNumber"; Layout.alignment: Qt.AlignRight; text: page.preview.antet.numar || ""; textFormat: Text.PlainText; font.pointSize: 12; font.bold: true }
                            Label { Layout.alignment: Qt.AlignRight; text: page.preview.antet.data || ""; textFormat: Text.PlainText; font.pointSize: 11 }
                        }
                    }
                    Label {
                        objectName: "subject"
                        visible: page.letter
                        Layout.fillWidth: true
                        Layout.topMargin: 20
                        text: page.preview.antet.subiect || ""
                        textFormat: Text.PlainText
                        font.pointSize: 18
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }

                    Item { implicitHeight: 28 }

                    Repeater {
                        objectName: "sections"
                        model: page.preview.sectiuni
                        ColumnLayout {
                            required property var modelData
                            required property int index
                            Layout.fillWidth: true
                            Layout.bottomMargin: 20
                            spacing: 6
                            Rectangle {
                                Layout.fillWidth: true
                                implicitHeight: heading.implicitHeight + 8
                                radius: 4
                                color: Theme.indigo50
                                Label {
                                    id: heading
                                    x: 8
                                    y: 4
                                    width: parent.width - 16
                                    text: modelData.titlu
                                    textFormat: Text.PlainText
                                    font.pointSize: 13
                                    font.bold: true
                                    color: "#283593"
                                    wrapMode: Text.Wrap
                                }
                            }
                            TextArea {
                                id: sectionField
                                objectName: "section_" + index
                                Layout.fillWidth: true
                                text: modelData.continut
                                readOnly: !page.editing
                                wrapMode: TextEdit.Wrap
                                font.pointSize: 13
                                padding: 14
                                color: page.editing ? "black" : Qt.rgba(0, 0, 0, 0.87)
                                Accessible.name: modelData.titlu
                                background: Rectangle {
                                    color: page.editing ? "#FAFAFA" : "white"
                                    radius: 4
                                    border.width: page.editing ? (parent.activeFocus ? 2 : 1) : 0
                                    border.color: parent.activeFocus ? Theme.indigo : (page.editing ? "#E0E0E0" : "transparent")
                                }
                                onTextChanged: page.preview.setContinut(index, text)
                                LineHeight { document: sectionField.textDocument; factor: 1.6 }
                            }
                        }
                    }

                    // 28 points after the last section's own 20; contracts and PVs then draw
                    // the divider, 20 points above their signatures.
                    Item { implicitHeight: 28 }
                    Rectangle {
                        objectName: "signatureDivider"
                        visible: !page.letter
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Theme.lightGrey
                    }
                    Item { visible: !page.letter; implicitHeight: 20 }

                    // The signature block of contracts and PVs: supplier left, beneficiary right.
                    RowLayout {
                        visible: !page.letter
                        Layout.fillWidth: true
                        spacing: 40
                        ColumnLayout {
                            Layout.preferredWidth: 1
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            spacing: 0
                            SignatoryField { cheie: "prestator"; label: "Prestator"; bold: true; preview: page.preview; editing: page.editing }
                            Item { implicitHeight: 8 }
                            SignatureArea { preview: page.preview }
                            Rectangle { implicitWidth: 200; implicitHeight: 1; color: "black" }
                        }
                        ColumnLayout {
                            Layout.preferredWidth: 1
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            spacing: 0
                            Label { Layout.alignment: Qt.AlignRight; text: "BENEFICIAR,"; font.pointSize: 12; font.bold: true }
                            Item { implicitHeight: 6 }
                            SignatoryField { cheie: "beneficiar"; label: "Beneficiar"; alignment: TextInput.AlignRight; preview: page.preview; editing: page.editing }
                            SignatoryField { cheie: "beneficiar_functie"; label: "Funcție beneficiar"; alignment: TextInput.AlignRight; preview: page.preview; editing: page.editing }
                            Item { implicitHeight: 16 }
                            Rectangle { Layout.alignment: Qt.AlignRight; implicitWidth: 200; implicitHeight: 1; color: "black" }
                        }
                    }

                    // The letter's signature: one column at the right edge.
                    ColumnLayout {
                        visible: page.letter
                        Layout.alignment: Qt.AlignRight
                        Layout.fillWidth: false
                        Layout.preferredWidth: 260
                        spacing: 0
                        SignatoryField { cheie: "functie"; label: "Funcție"; bold: true; alignment: TextInput.AlignHCenter; preview: page.preview; editing: page.editing }
                        Item { implicitHeight: 8 }
                        SignatureArea { Layout.alignment: Qt.AlignHCenter; preview: page.preview }
                        Rectangle { Layout.alignment: Qt.AlignHCenter; implicitWidth: 200; implicitHeight: 1; color: "black" }
                        Item { implicitHeight: 4 }
                        SignatoryField { cheie: "semnatar"; label: "Nume semnatar"; hint: "Nume semnatar"; alignment: TextInput.AlignHCenter; preview: page.preview; editing: page.editing }
                    }
                }
            }
        }
    }
}
