import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Scrivela

// Shown while the stored session is looked up; replaces itself for good.
Page {
    id: page
    objectName: "splash"

    signal sesiuneVerificata(bool restaurata)

    SplashScreenState {
        id: splashState
        onSesiuneVerificata: (restaurata) => page.sesiuneVerificata(restaurata)
    }
    // Started once the splash is the shown page, so that its answer may replace it at once.
    StackView.onActivated: splashState._verificaSesiune()

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 0

        DocumentIcon {
            Layout.alignment: Qt.AlignHCenter
            height: 64
            width: 52
            color: Material.color(Material.Indigo)
        }
        Item { implicitHeight: 16 }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Scrivela"
            font.pointSize: 24
            font.bold: true
        }
        Item { implicitHeight: 24 }
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: true
        }
    }
}
