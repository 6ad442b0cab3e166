import Scrivela

// The dashboard's "Contracte".
RegisterPage {
    objectName: "contracte"
    registerState: ContracteListScreenState {}
    icon: "document"
}
