import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Scrivela

// Where a user without a session starts.
Page {
    id: page
    objectName: "login"

    LoginScreenState {
        id: loginState
        on_ArataDiagSchimbareParola: (parolaActuala) => passwordDialog.createObject(page, {
            forced: true, parolaActuala: parolaActuala, change: loginState.schimbaParola }).open()
        on_ArataResetareParola: (email) => resetDialog.createObject(page, { email: email }).open()
    }

    function _arataRecuperareParola() {
        recoveryDialog.createObject(page, { email: emailField.text }).open()
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, page.width - 64)
        spacing: 12

        DocumentIcon {
            Layout.alignment: Qt.AlignHCenter
            height: 64
            width: 52
            color: Theme.indigo
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Scrivela"
            font.pointSize: 28
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Management contracte"
            font.pointSize: 14
            color: Theme.grey
        }
        Item { implicitHeight: 12 }
        FormField {
            id: emailField
            objectName: "emailField"
            Layout.fillWidth: true
            label: "Email"
            icon: "email"
            line.inputMethodHints: Qt.ImhEmailCharactersOnly
            // Where the keyboard starts: the user types the address first.
            line.focus: true
            error: loginState.emailEroare
            onTextChanged: loginState.email = text
        }
        FormField {
            id: parolaField
            objectName: "parolaField"
            Layout.fillWidth: true
            label: "Parola"
            icon: "lock"
            hidden: true
            error: loginState.parolaEroare
            onTextChanged: loginState.parola = text
            onAccepted: loginState._login()
        }
        Label {
            objectName: "loginError"
            visible: loginState.eroare !== ""
            text: loginState.eroare
            textFormat: Text.PlainText
            color: Theme.red
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        Button {
            id: loginButton
            objectName: "loginButton"
            Layout.fillWidth: true
            highlighted: true
            enabled: !loginState.loading
            text: loginState.loading ? "" : "Autentificare"
            Accessible.name: "Autentificare"
            // Qt 6.4 answers a button's Press action without clicking it: every button of the
            // application hands Press to its click this way.
            Accessible.onPressAction: clicked()
            onClicked: loginState._login()
            BusyIndicator {
                anchors.centerIn: parent
                visible: loginState.loading
                running: loginState.loading
                height: 24
                width: 24
                Material.accent: "white"
            }
        }
        Button {
            objectName: "forgotButton"
            Layout.fillWidth: true
            flat: true
            Material.foreground: Theme.indigo
            text: "Am uitat parola"
            onClicked: page._arataRecuperareParola()
        }
    }

    Component { id: passwordDialog; PasswordChangeDialog {} }

    Component {
        id: recoveryDialog
        FormDialog {
            objectName: "recoveryDialog"
            property alias email: recoveryEmail.text
            icon: "lockReset"
            heading: "Recuperare parolă"
            submitText: "Trimite"
            submit: () => loginState.trimiteRecuperare(recoveryEmail.text)
            Label {
                text: "Introduceți adresa de email asociată contului. Veți primi un cod de resetare."
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            FormField {
                id: recoveryEmail; objectName: "recoveryEmail"; label: "Email"; icon: "email"; Layout.fillWidth: true
                line.focus: true
            }
        }
    }

    Component {
        id: resetDialog
        FormDialog {
            id: reset
            objectName: "resetDialog"
            property string email
            icon: "lockReset"
            heading: "Resetare parolă"
            submitText: "Resetează parola"
            submit: () => loginState.reseteazaParola(email, cod.text, noua.text, confirmare.text)
            Label {
                text: "Introduceți codul primit pe email (" + reset.email + ") și parola nouă."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            FormField { id: cod; objectName: "resetCod"; label: "Cod de resetare"; icon: "key"; Layout.fillWidth: true; line.focus: true }
            FormField { id: noua; objectName: "resetParola"; label: "Parola nouă"; icon: "lockReset"; hidden: true; Layout.fillWidth: true }
            FormField { id: confirmare; objectName: "resetConfirmare"; label: "Confirmă parola nouă"; icon: "lockReset"; hidden: true; Layout.fillWidth: true }
        }
    }
}
