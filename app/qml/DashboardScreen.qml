import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Scrivela

// The logged-in user's main page. Above 800 logical pixels a navigation rail lists the twelve
// destinations; at 800 or less a bottom bar does. Only the selected destination exists.
Page {
    id: page
    objectName: "dashboard"
    readonly property bool wide: width > 800
    readonly property var current: dashboardState.destinations[dashboardState.selectedIndex]
    // The screen of each destination, by its key.
    readonly property var screens: ({
        "contracte": Qt.createComponent("ContracteListScreen.qml"),
        "procese-verbale": Qt.createComponent("ProceseVerbaleListScreen.qml"),
        "adrese": Qt.createComponent("AdreseListScreen.qml"),
        "clienti": Qt.createComponent("ClientiScreen.qml"),
        "categorii": Qt.createComponent("CategoriiScreen.qml"),
        "servicii": Qt.createComponent("ServiciiScreen.qml"),
        "module": Qt.createComponent("ModuleScreen.qml"),
        "module-pv": Qt.createComponent("ModulePvScreen.qml"),
        "module-adrese": Qt.createComponent("ModuleAdresaScreen.qml"),
        "biblioteca": Qt.createComponent("TemplateLibraryScreen.qml"),
        "documentele-mele": Qt.createComponent("DocumenteMeleScreen.qml"),
        "biblioteca-mea": Qt.createComponent("BibliotecaMeaScreen.qml")
    })

    // The count on the "Contracte" destination follows each change of destination, as the
    // screens reload their data then too.
    DashboardScreenState {
        id: dashboardState
        onSelectedIndexChanged: _incarcaContracte()
    }
    RemindereExpirareState { id: remindere }
    Component.onCompleted: {
        dashboardState.recoverEditCopies()
        dashboardState._incarcaContracte()
    }
    // What a destination's count says, for its badge and for screen readers; empty without one.
    function countText(key) {
        const n = key === "contracte" ? dashboardState.contracteExpiraCurand : 0
        return n > 0 ? n + " contracte expiră curând" : ""
    }

    function _arataSemnaturaStampila() { return semnaturaDialog.createObject(page).open() }
    function _arataSchimbareParola() {
        passwordDialog.createObject(page, { change: dashboardState.schimbaParola }).open()
    }
    function selectKey(key) { return dashboardState.selectKey(key) }
    // The arrows move the selection along the rail or the bar, which Tab reaches as one stop.
    function step(by) {
        const index = dashboardState.selectedIndex + by
        if (index >= 0 && index < dashboardState.destinations.length)
            dashboardState.selectedIndex = index
    }
    function stepByKey(event, back, forward) {
        const by = KeyMap.matches(event, back) ? -1 : KeyMap.matches(event, forward) ? 1 : 0
        if (by !== 0) {
            event.accepted = true
            step(by)
        }
    }

    header: ToolBar {
        Material.background: Theme.indigo
        Material.foreground: "white"
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            spacing: 12
            Label {
                objectName: "destinationTitle"
                text: page.current.label
                font.bold: true
                font.pointSize: 16
                color: "white"
            }
            Label {
                objectName: "abonatDenumire"
                visible: dashboardState.denumire !== ""
                text: dashboardState.denumire
                textFormat: Text.PlainText
                font.pointSize: 10
                color: "white"
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Item { Layout.fillWidth: dashboardState.denumire === "" }
            ToolButton {
                objectName: "semnaturaButton"
                contentItem: Icon { name: "pen"; color: "white" }
                ToolTip.visible: hovered
                ToolTip.text: "Semnătură & Ștampilă"
                Accessible.name: "Semnătură & Ștampilă"
                Accessible.onPressAction: clicked()
                onClicked: page._arataSemnaturaStampila()
            }
            ToolButton {
                objectName: "menuButton"
                contentItem: Icon { name: "menu"; color: "white" }
                ToolTip.visible: hovered
                ToolTip.text: "Meniu"
                Accessible.name: "Meniu"
                Accessible.onPressAction: clicked()
                onClicked: menu.open()
                Menu {
                    id: menu
                    y: parent.height
                    onAboutToShow: remindere._incarca()
                    MenuItem {
                        objectName: "schimbaParolaItem"
                        text: "Schimbă parola"
                        Accessible.name: text
                        contentItem: RowLayout {
                            Icon { name: "lockReset"; color: Theme.orange }
                            Label { text: "Schimbă parola"; Layout.fillWidth: true }
                        }
                        onTriggered: page._arataSchimbareParola()
                    }
                    MenuItem {
                        id: remindereItem
                        objectName: "remindereItem"
                        // Flipped here, saved at once; the answer (or a refusal) sets it again.
                        text: "Remindere de expirare pe e-mail"
                        Accessible.name: text
                        checkable: true
                        checked: remindere.pornite
                        enabled: remindere.gata
                        onTriggered: {
                            remindere._seteaza(checked)
                            checked = Qt.binding(() => remindere.pornite)
                        }
                    }
                    MenuItem {
                        objectName: "logoutItem"
                        text: "Deconectare"
                        Accessible.name: text
                        contentItem: RowLayout {
                            Icon { name: "logout"; color: Theme.red }
                            Label { text: "Deconectare"; Layout.fillWidth: true }
                        }
                        onTriggered: dashboardState._logout()
                    }
                }
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // The rail: every label always shown; the selected one bold and indigo.
        Rectangle {
            objectName: "navigationRail"
            visible: page.wide
            color: Theme.indigo50
            Layout.fillHeight: true
            implicitWidth: 112
            ListView {
                objectName: "railList"
                Accessible.name: "Navigare"
                anchors.fill: parent
                anchors.topMargin: 8
                model: dashboardState.destinations
                clip: true
                activeFocusOnTab: true
                currentIndex: dashboardState.selectedIndex
                Keys.onPressed: (event) => page.stepByKey(event, "previous", "next")
                delegate: ItemDelegate {
                    required property var modelData
                    required property int index
                    objectName: "rail_" + modelData.key
                    focusPolicy: Qt.NoFocus
                    highlighted: ListView.isCurrentItem && ListView.view.activeFocus
                    // The label names the destination for screen readers; the content draws it.
                    text: modelData.label
                    Accessible.name: modelData.label
                    Accessible.onPressAction: clicked()
                    width: ListView.view.width
                    topPadding: 6
                    bottomPadding: 6
                    onClicked: dashboardState.selectedIndex = index
                    Accessible.description: page.countText(modelData.key)
                    contentItem: ColumnLayout {
                        spacing: 2
                        Icon {
                            Layout.alignment: Qt.AlignHCenter
                            name: modelData.icon
                            color: index === dashboardState.selectedIndex ? Theme.indigo : Theme.grey
                            CountBadge { text: page.countText(modelData.key) }
                        }
                        Label {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: modelData.label
                            font.pointSize: 9
                            font.bold: index === dashboardState.selectedIndex
                            color: index === dashboardState.selectedIndex ? Theme.indigo : palette.text
                        }
                    }
                }
            }
        }

        Loader {
            id: destination
            objectName: "destination"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // A new key creates the screen afresh, which loads its data again.
            sourceComponent: page.screens[page.current.key]
        }
    }

    footer: Pane {
        objectName: "bottomBar"
        visible: !page.wide
        padding: 0
        Material.elevation: 4
        ListView {
            implicitHeight: 64
            width: parent.width
            objectName: "barList"
            Accessible.name: "Navigare"
            orientation: ListView.Horizontal
            model: dashboardState.destinations
            clip: true
            activeFocusOnTab: true
            currentIndex: dashboardState.selectedIndex
            Keys.onPressed: (event) => page.stepByKey(event, "previousInRow", "nextInRow")
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                objectName: "bar_" + modelData.key
                focusPolicy: Qt.NoFocus
                highlighted: ListView.isCurrentItem && ListView.view.activeFocus
                text: modelData.label
                Accessible.name: modelData.label
                Accessible.onPressAction: clicked()
                width: 96
                height: 64
                onClicked: dashboardState.selectedIndex = index
                Accessible.description: page.countText(modelData.key)
                contentItem: ColumnLayout {
                    spacing: 0
                    Icon {
                        Layout.alignment: Qt.AlignHCenter
                        name: modelData.icon
                        color: index === dashboardState.selectedIndex ? Theme.indigo : Theme.grey
                        CountBadge { text: page.countText(modelData.key) }
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        text: modelData.label
                        font.pointSize: 8
                        font.bold: index === dashboardState.selectedIndex
                        color: index === dashboardState.selectedIndex ? Theme.indigo : palette.text
                    }
                }
            }
        }
    }

    // The number in the amber circle at the top right of a destination's icon; `text` is what it
    // says aloud ("3 contracte expiră curând"), its first word the number shown.
    component CountBadge: Rectangle {
        property string text
        objectName: "countBadge"
        visible: text !== ""
        anchors.left: parent.right
        anchors.leftMargin: -10
        anchors.top: parent.top
        anchors.topMargin: -4
        implicitWidth: Math.max(18, count.implicitWidth + 8)
        implicitHeight: 18
        radius: 9
        color: Theme.amber
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Label {
            id: count
            anchors.centerIn: parent
            text: parent.text.split(" ")[0]
            font.bold: true
            font.pixelSize: 11
            color: Qt.rgba(0, 0, 0, 0.87)
            Accessible.ignored: true
        }
    }

    Component { id: passwordDialog; PasswordChangeDialog {} }
    Component { id: semnaturaDialog; SemnaturaStampilaDialog {} }
}
