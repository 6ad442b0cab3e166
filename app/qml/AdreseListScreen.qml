import Scrivela

// The dashboard's "Adrese".
RegisterPage {
    objectName: "adrese"
    registerState: AdreseListScreenState {}
    icon: "envelope"
}
