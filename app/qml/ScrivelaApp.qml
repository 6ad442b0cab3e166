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
    Material.primary: Material.Indigo
    Material.accent: Material.Indigo

    // Root screens follow one another by replacement only: splash, then login or dashboard.
    StackView {
        id: stack
        objectName: "rootStack"
        anchors.fill: parent
        initialItem: splash
    }

    Component {
        id: splash
        SplashScreen {
            onSesiuneVerificata: (restaurata) => stack.replace(null, placeholder,
                { titlu: restaurata ? "Panou principal" : "Autentificare" })
        }
    }
    Component {
        id: placeholder
        PlaceholderPage {}
    }
}
