import Scrivela

// The dashboard's "Procese verbale".
RegisterPage {
    objectName: "procese-verbale"
    registerState: ProceseVerbaleListScreenState {}
    icon: "checklist"
}
