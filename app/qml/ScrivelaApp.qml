import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Scrivela

ApplicationWindow {
    id: window
    width: 1280
    height: 800
    visible: true
    title: "Scrivela"
    locale: Qt.locale("ro_RO")

    Material.theme: Material.Light
    Material.primary: Theme.indigo
    Material.accent: Theme.indigo

    // Every page the navigator can show, by name. Root pages (splash, login, dashboard) follow
    // one another by replacement only; the others are pushed above the dashboard.
    readonly property var pages: ({
        "login": loginPage,
        "dashboard": dashboardPage
    })

    StackView {
        id: stack
        objectName: "rootStack"
        anchors.fill: parent
        initialItem: splashPage
    }

    SnackBarHost { id: snackBar }
    DialogHost { id: dialogs }

    Connections {
        target: Shell
        function onMessageRequested(text, kind, durationMs) { snackBar.show(text, kind, durationMs) }
        function onReplaceRootRequested(page) { stack.replace(null, window.pages[page]) }
        function onPushRequested(page, args) { stack.push(window.pages[page], args) }
        function onPopRequested() { stack.pop() }
    }

    Component {
        id: splashPage
        SplashScreen {
            onSesiuneVerificata: (restaurata) => Shell.replaceRoot(restaurata ? "dashboard" : "login")
        }
    }
    Component { id: loginPage; LoginScreen {} }
    Component { id: dashboardPage; DashboardScreen {} }
}
