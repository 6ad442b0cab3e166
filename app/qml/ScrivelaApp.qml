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

    // The root pages (splash, login, dashboard) follow one another by replacement only; every
    // other page is pushed above the dashboard by the view the page registry names.
    readonly property var roots: ({
        "login": loginPage,
        "dashboard": dashboardPage
    })

    StackView {
        id: stack
        objectName: "rootStack"
        anchors.fill: parent
        // The window's focus goes to the page on top, and from it to that page's first field.
        focus: true
        initialItem: splashPage
    }

    SnackBarHost { id: snackBar }
    DialogHost { id: dialogs }
    FocusRing {}

    Connections {
        target: Shell
        function onMessageRequested(text, kind, durationMs) { snackBar.show(text, kind, durationMs) }
        function onReplaceRootRequested(page) { stack.replace(null, window.roots[page]) }
        function onPushRequested(page, view, args) {
            if (!stack.push(view, args))
                console.error("Scrivela: the page " + page + " could not be shown")
        }
        // Only the page that closes leaves; a root page never does.
        function onPopRequested(pagina) {
            if (stack.depth > 1 && stack.currentItem.pagina === pagina)
                stack.pop()
        }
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
